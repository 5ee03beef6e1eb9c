// The transitions in Kdenlive itself, headless: a project in the form Kdenlive 22.12
// saves, opened by Kdenlive under Xvfb (tests/kdenlive/drive_kdenlive.sh), which writes the
// render playlist of it as it rendered it; melt renders that playlist to raw RGBA, and
// every frame equals libsegue's frame on its own at the frame's progress (and curve), or
// the clip's own picture where no transition runs.
//
// The project, 384 x 288 at 25 frames a second (MLT's quarter_pal), pictures A to G:
//   V1: A, B, C joined by same-track mixes of the clock and the split;
//   V2: D, E, F, G joined by mixes of the ripple (eased in), the white flip and the crossfade;
//   the black flip as a composition from C on V1 to D on V2, its progress keyframed.
// Mixes take the descriptions' defaults, which Kdenlive fills in, and are of four lengths. A same-track mix lays
// its two clips on the track's two inputs in turns, so the second mix of each track has
// its pictures the other way round, which Kdenlive marks with reverse.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <optional>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/frei0r_mixer.h"
#include "support/host_files.h"

namespace segue {
namespace {

namespace fs = std::filesystem;
using testing::expectedEasedFrame;
using testing::expectedFrame;
using testing::readFile;
using testing::readText;
using testing::run;

constexpr uint32_t kWidth = 384;
constexpr uint32_t kHeight = 288;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 4;

struct Clip {
    char name;  // a .. f: the picture a.png ...
    int first;  // frames on the timeline, inclusive
    int last;
    int input;  // the track's input (playlist) it lies on: 0 or 1
};

// A transition from one clip to the next: a same-track mix, or a composition from the
// clip of the lower track to the one above it.
struct Join {
    const char* effect;
    char from;
    char to;
    bool composition;
    const char* progress;  // the project's own progress, or nullptr for the description's default
    const char* curve;     // a named curve, or nullptr for linear
};

// Mixes of 10, 16, 12, 8 and 10 frames: the same default progress runs over each whole.
const std::vector<std::vector<Clip>> kTracks = {
    {{'a', 0, 39, 0}, {'b', 30, 79, 1}, {'c', 64, 119, 0}},
    {{'d', 90, 129, 0}, {'e', 118, 169, 1}, {'f', 162, 199, 0}, {'g', 190, 229, 1}},
};
constexpr int kLength = 230;
constexpr char kLastPicture = 'g';

const std::vector<Join> kJoins = {
    {"clock", 'a', 'b', false, nullptr, nullptr},     {"split", 'b', 'c', false, nullptr, nullptr},
    {"ripple", 'd', 'e', false, nullptr, "ease-in"},  {"flip_white", 'e', 'f', false, nullptr, nullptr},
    {"crossfade", 'f', 'g', false, nullptr, nullptr}, {"flip_black", 'c', 'd', true, "0=0;8=0.7;-1=1", nullptr},
};
constexpr int kCompositionFirst = 95;
constexpr int kCompositionLast = 114;

const Clip& clipNamed(char name) {
    for (const auto& track : kTracks) {
        for (const Clip& clip : track) {
            if (clip.name == name) return clip;
        }
    }
    throw std::logic_error("no such clip");
}

int trackOf(char name) {
    for (size_t t = 0; t < kTracks.size(); ++t) {
        for (const Clip& clip : kTracks[t]) {
            if (clip.name == name) return static_cast<int>(t);
        }
    }
    return -1;
}

// Where a join runs on the timeline: a mix over the two clips' overlap, a composition
// where it was put.
std::pair<int, int> spanOf(const Join& join) {
    if (join.composition) return {kCompositionFirst, kCompositionLast};
    return {clipNamed(join.to).first, clipNamed(join.from).last};
}

std::string producerXml(char name, int id) {
    std::ostringstream xml;
    xml << " <producer id=\"producer_" << name << "\" in=\"0\" out=\"1499\">\n"
        << "  <property name=\"length\">1500</property>\n"
        << "  <property name=\"eof\">pause</property>\n"
        << "  <property name=\"resource\">" << name << ".png</property>\n"
        << "  <property name=\"ttl\">25</property>\n"
        << "  <property name=\"aspect_ratio\">1</property>\n"
        << "  <property name=\"progressive\">1</property>\n"
        << "  <property name=\"seekable\">1</property>\n"
        << "  <property name=\"meta.media.width\">" << kWidth << "</property>\n"
        << "  <property name=\"meta.media.height\">" << kHeight << "</property>\n"
        << "  <property name=\"mlt_service\">qimage</property>\n"
        << "  <property name=\"kdenlive:clipname\">" << name << ".png</property>\n"
        << "  <property name=\"kdenlive:duration\">00:00:05:00</property>\n"
        << "  <property name=\"kdenlive:folderid\">-1</property>\n"
        << "  <property name=\"kdenlive:clip_type\">5</property>\n"
        << "  <property name=\"kdenlive:id\">" << id << "</property>\n"
        << " </producer>\n";
    return xml.str();
}

int binIdOf(char name) { return 2 + (name - 'a'); }

// One input of a track: its clips, with blanks between.
std::string playlistXml(const std::string& id, const std::vector<Clip>& clips, int input) {
    std::ostringstream xml;
    xml << " <playlist id=\"" << id << "\">\n";
    int at = 0;
    for (const Clip& clip : clips) {
        if (clip.input != input) continue;
        if (clip.first > at) xml << "  <blank length=\"" << clip.first - at << "\"/>\n";
        xml << "  <entry producer=\"producer_" << clip.name << "\" in=\"0\" out=\"" << clip.last - clip.first
            << "\">\n   <property name=\"kdenlive:id\">" << binIdOf(clip.name) << "</property>\n  </entry>\n";
        at = clip.last + 1;
    }
    xml << " </playlist>\n";
    return xml.str();
}

std::string joinXml(const Join& join, const std::string& id, int aTrack, int bTrack, bool reverse,
                    const std::string& easing) {
    const auto [first, last] = spanOf(join);
    std::ostringstream xml;
    const std::string service = std::string("frei0r.segue_") + join.effect;
    xml << "  <transition id=\"" << id << "\" in=\"" << first << "\" out=\"" << last << "\">\n"
        << "   <property name=\"a_track\">" << aTrack << "</property>\n"
        << "   <property name=\"b_track\">" << bTrack << "</property>\n"
        << "   <property name=\"mlt_service\">" << service << "</property>\n"
        << "   <property name=\"kdenlive_id\">" << service << "</property>\n";
    if (!join.composition) xml << "   <property name=\"kdenlive:mixcut\">5</property>\n";
    if (reverse) xml << "   <property name=\"reverse\">1</property>\n";
    if (join.progress != nullptr) xml << "   <property name=\"progress\">" << join.progress << "</property>\n";
    if (!easing.empty()) xml << "   <property name=\"easing\">" << easing << "</property>\n";
    xml << "  </transition>\n";
    return xml.str();
}

// easing's value for the named curve, as the description lists it.
std::string easingText(const char* curve) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", testing::easingValue(curve));
    return text;
}

// The project as Kdenlive 22.12 saves it (document version 1.04).
std::string projectXml() {
    std::ostringstream xml;
    xml << "<?xml version='1.0' encoding='utf-8'?>\n"
        << "<mlt LC_NUMERIC=\"C\" producer=\"main_bin\" version=\"7.12.0\">\n"
        << " <profile description=\"384x288 4:3 PAL\" width=\"" << kWidth << "\" height=\"" << kHeight
        << "\" progressive=\"1\" sample_aspect_num=\"1\" sample_aspect_den=\"1\" display_aspect_num=\"4\""
        << " display_aspect_den=\"3\" frame_rate_num=\"25\" frame_rate_den=\"1\" colorspace=\"601\"/>\n";
    for (char name = 'a'; name <= kLastPicture; ++name) xml << producerXml(name, binIdOf(name));
    xml << " <playlist id=\"main_bin\">\n"
        << "  <property name=\"kdenlive:docproperties.audioChannels\">2</property>\n"
        << "  <property name=\"kdenlive:docproperties.documentid\">1767225600000</property>\n"
        << "  <property name=\"kdenlive:docproperties.kdenliveversion\">22.12.3</property>\n"
        << "  <property name=\"kdenlive:docproperties.profile\">quarter_pal</property>\n"
        << "  <property name=\"kdenlive:docproperties.version\">1.04</property>\n"
        << "  <property name=\"kdenlive:docproperties.compositing\">1</property>\n"
        << "  <property name=\"xml_retain\">1</property>\n";
    for (char name = 'a'; name <= kLastPicture; ++name) {
        xml << "  <entry producer=\"producer_" << name << "\" in=\"0\" out=\"124\"/>\n";
    }
    xml << " </playlist>\n"
        << " <producer id=\"black_track\" in=\"0\" out=\"" << kLength + 500 << "\">\n"
        << "  <property name=\"length\">2147483647</property>\n"
        << "  <property name=\"eof\">continue</property>\n"
        << "  <property name=\"resource\">black</property>\n"
        << "  <property name=\"aspect_ratio\">1</property>\n"
        << "  <property name=\"mlt_service\">color</property>\n"
        << "  <property name=\"mlt_image_format\">rgba</property>\n"
        << "  <property name=\"set.test_audio\">0</property>\n"
        << " </producer>\n";
    int transition = 0;
    for (size_t t = 0; t < kTracks.size(); ++t) {
        const std::string track = std::to_string(t);
        xml << playlistXml("playlist" + track + "_0", kTracks[t], 0)
            << playlistXml("playlist" + track + "_1", kTracks[t], 1) << " <tractor id=\"tractor" << track
            << "\" in=\"0\">\n"
            << "  <property name=\"kdenlive:trackheight\">67</property>\n"
            << "  <property name=\"kdenlive:timeline_active\">1</property>\n"
            << "  <property name=\"kdenlive:collapsed\">0</property>\n"
            << "  <track hide=\"audio\" producer=\"playlist" << track << "_0\"/>\n"
            << "  <track hide=\"audio\" producer=\"playlist" << track << "_1\"/>\n";
        for (const Join& join : kJoins) {
            if (join.composition || trackOf(join.from) != static_cast<int>(t)) continue;
            // The mix is planted on inputs 0 and 1; the incoming clip on input 0 reverses it.
            const bool reverse = clipNamed(join.to).input == 0;
            xml << joinXml(join, "transition" + std::to_string(transition++), 0, 1, reverse,
                           join.curve != nullptr ? easingText(join.curve) : "");
        }
        xml << " </tractor>\n";
    }
    xml << " <tractor id=\"tractor_main\" in=\"0\" out=\"" << kLength - 1 << "\">\n"
        << "  <track producer=\"black_track\"/>\n";
    for (size_t t = 0; t < kTracks.size(); ++t) xml << "  <track producer=\"tractor" << t << "\"/>\n";
    for (const Join& join : kJoins) {
        if (!join.composition) continue;
        xml << joinXml(join, "transition" + std::to_string(transition++), trackOf(join.from) + 1, trackOf(join.to) + 1,
                       false, "");
    }
    // Each track over the black one, as Kdenlive composites its tracks.
    for (size_t t = 0; t < kTracks.size(); ++t) {
        xml << "  <transition id=\"transition" << transition++ << "\">\n"
            << "   <property name=\"a_track\">0</property>\n"
            << "   <property name=\"b_track\">" << t + 1 << "</property>\n"
            << "   <property name=\"version\">0.1</property>\n"
            << "   <property name=\"mlt_service\">frei0r.cairoblend</property>\n"
            << "   <property name=\"always_active\">1</property>\n"
            << "   <property name=\"internal_added\">237</property>\n"
            << "  </transition>\n";
    }
    xml << " </tractor>\n</mlt>\n";
    return xml.str();
}

// Progress at frame `at` of an item `length` frames long, as MLT reads an animation of
// keyframes "f=v;..." (a negative frame counts from the end), linear between them.
double progressAt(const std::string& animation, int at, int length) {
    std::vector<std::pair<int, double>> keys;
    std::stringstream items(animation);
    for (std::string item; std::getline(items, item, ';');) {
        const size_t equals = item.find('=');
        int frame = std::stoi(item.substr(0, equals));
        if (frame < 0) frame += length;
        keys.emplace_back(frame, std::stod(item.substr(equals + 1)));
    }
    if (at <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (at <= keys[i].first) {
            const double part = static_cast<double>(at - keys[i - 1].first) / (keys[i].first - keys[i - 1].first);
            return keys[i - 1].second + (keys[i].second - keys[i - 1].second) * part;
        }
    }
    return keys.back().second;
}

// A transition of Kdenlive's render playlist: its service and properties, by id.
struct PlaylistTransition {
    std::map<std::string, std::string> properties;
    std::string in, out;
};

std::vector<PlaylistTransition> segueTransitionsOf(const std::string& playlist) {
    std::vector<PlaylistTransition> found;
    const std::regex transition(
        R"re(<transition id="[^"]*"(?: in="([^"]*)" out="([^"]*)")?>([\s\S]*?)</transition>)re");
    const std::regex property(R"re(<property name="([^"]+)">([^<]*)</property>)re");
    for (auto it = std::sregex_iterator(playlist.begin(), playlist.end(), transition); it != std::sregex_iterator();
         ++it) {
        PlaylistTransition t{{}, (*it)[1], (*it)[2]};
        const std::string body = (*it)[3];
        for (auto p = std::sregex_iterator(body.begin(), body.end(), property); p != std::sregex_iterator(); ++p) {
            t.properties[(*p)[1]] = (*p)[2];
        }
        if (t.properties["mlt_service"].rfind("frei0r.segue_", 0) == 0) found.push_back(t);
    }
    return found;
}

class Kdenlive : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        folder_ = fs::path(SEGUE_KDENLIVE_TEST_DIR) / ("run-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        for (char name = 'a'; name <= kLastPicture; ++name) {
            pictures_[name] = testing::noisyPicture(kWidth, kHeight, static_cast<uint64_t>(name));
            ASSERT_TRUE(testing::writePng(folder_ / (std::string(1, name) + ".png"), pictures_[name], kWidth, kHeight));
        }
        std::ofstream(folder_ / "joins.kdenlive") << projectXml();
        // Kdenlive finds the descriptions in XDG_DATA_HOME/kdenlive/transitions.
        const fs::path data = folder_ / "data";
        fs::create_directories(data / "kdenlive");
        fs::create_directory_symlink(fs::path(SEGUE_KDENLIVE_DIR), data / "kdenlive" / "transitions");
        const std::string frei0rPath = std::string(SEGUE_FREI0R_DIR) + ":/usr/lib/frei0r-1";
        driven_ = run(folder_, "bash '" SEGUE_KDENLIVE_DRIVER "' joins.kdenlive kdenlive data '" + frei0rPath + "'",
                      &driverLog_);
        if (!driven_) return;
        playlist_ = readText(folder_ / "kdenlive" / "render.mlt");
        // Kdenlive's own playlist, rendered by melt into raw frames at the profile's size, on
        // a display as Kdenlive renders it: MLT's Qt compositing of the tracks needs one. The
        // frames are those Kdenlive's consumer names; the black track under all runs on.
        std::smatch extent;
        if (!std::regex_search(playlist_, extent, std::regex(R"re(<consumer [^>]*out="([0-9]+)")re"))) {
            renderLog_ = "Kdenlive's playlist names no consumer with an out point";
            return;
        }
        std::string log;
        rendered_ =
            run(folder_ / "kdenlive",
                "FREI0R_PATH='" + frei0rPath + "' xvfb-run -a " +
                    testing::meltCommand("-quiet render.mlt out=" + extent[1].str() +
                                         " -consumer avformat:frames.rgba f=rawvideo pix_fmt=rgba an=1 real_time=-1"),
                &log);
        // A service that melt cannot load is left out of the render, which still succeeds.
        if (log.find("failed to load") != std::string::npos) rendered_ = false;
        frames_ = readFile(folder_ / "kdenlive" / "frames.rgba");
        renderLog_ = log;
    }
    static void TearDownTestSuite() {
        // The screenshot stays for the docs; the rest goes when everything passed.
        if (::testing::UnitTest::GetInstance()->failed_test_count() == 0) {
            fs::copy_file(folder_ / "kdenlive" / "compositions.png",
                          fs::path(SEGUE_KDENLIVE_TEST_DIR) / "compositions.png", fs::copy_options::overwrite_existing);
            fs::remove_all(folder_);
        }
    }

    std::vector<uint8_t> frame(int at) const {
        return {frames_.begin() + static_cast<ptrdiff_t>(at * kFrameBytes),
                frames_.begin() + static_cast<ptrdiff_t>((at + 1) * kFrameBytes)};
    }

    static inline fs::path folder_;
    static inline std::map<char, std::vector<uint8_t>> pictures_;
    static inline bool driven_ = false;
    static inline bool rendered_ = false;
    static inline std::string driverLog_, playlist_, renderLog_;
    static inline std::vector<uint8_t> frames_;
};

TEST_F(Kdenlive, ReadsTheDescriptionsWithoutComplaint) {
    ASSERT_TRUE(driven_) << driverLog_;
    const std::string log = readText(folder_ / "kdenlive" / "kdenlive.log");
    EXPECT_EQ(log.find("Unknown asset"), std::string::npos) << log;
    EXPECT_EQ(log.find("broken transition"), std::string::npos) << log;
    for (const Join& join : kJoins) {
        EXPECT_NE(log.find(std::string("XML parsing of  \"frei0r.segue_") + join.effect + "\""), std::string::npos)
            << join.effect << "\n"
            << log;
    }
    EXPECT_GT(fs::file_size(folder_ / "kdenlive" / "compositions.png"), 10000u);
}

TEST_F(Kdenlive, KeepsEveryMixAndTheCompositionWithThreadsPinned) {
    ASSERT_TRUE(driven_) << driverLog_;
    const auto transitions = segueTransitionsOf(playlist_);
    ASSERT_EQ(transitions.size(), kJoins.size()) << playlist_;
    for (const Join& join : kJoins) {
        SCOPED_TRACE(join.effect);
        const std::string service = std::string("frei0r.segue_") + join.effect;
        const PlaylistTransition* kept = nullptr;
        for (const auto& t : transitions) {
            if (t.properties.at("mlt_service") == service) kept = &t;
        }
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ(kept->properties.at("threads"), "1");
        EXPECT_EQ(kept->properties.at("progress"), join.progress != nullptr ? join.progress : "0=0;-1=1");
        const bool reverse = !join.composition && clipNamed(join.to).input == 0;
        EXPECT_EQ(kept->properties.count("reverse") ? kept->properties.at("reverse") : "0", reverse ? "1" : "0");
    }
}

TEST_F(Kdenlive, RendersEveryFrameAsTheLibraryDrawsIt) {
    ASSERT_TRUE(driven_) << driverLog_;
    ASSERT_TRUE(rendered_) << renderLog_;
    ASSERT_EQ(frames_.size(), kLength * kFrameBytes) << renderLog_;
    const auto transitions = segueTransitionsOf(playlist_);
    int transitionFrames = 0;
    for (int at = 0; at < kLength; ++at) {
        SCOPED_TRACE("frame " + std::to_string(at));
        // The top track that has a clip here, and its clips here.
        std::vector<char> here[2];
        for (size_t t = 0; t < kTracks.size(); ++t) {
            for (const Clip& clip : kTracks[t]) {
                if (clip.first <= at && at <= clip.last) here[t].push_back(clip.name);
            }
        }
        const Join* running = nullptr;
        for (const Join& join : kJoins) {
            const auto [first, last] = spanOf(join);
            if (first <= at && at <= last) running = &join;
        }
        std::vector<uint8_t> expected;
        if (running != nullptr) {
            // The transition's extent as Kdenlive wrote it, in frames at 25 a second.
            const std::string service = std::string("frei0r.segue_") + running->effect;
            const PlaylistTransition* kept = nullptr;
            for (const auto& t : transitions) {
                if (t.properties.at("mlt_service") == service) kept = &t;
            }
            ASSERT_NE(kept, nullptr);
            auto frames = [](const std::string& time) {
                int h, m;
                double s;
                if (std::sscanf(time.c_str(), "%d:%d:%lf", &h, &m, &s) == 3) {
                    return static_cast<int>(std::lround(((h * 60 + m) * 60 + s) * 25));
                }
                return std::stoi(time);
            };
            const int in = frames(kept->in);
            const int length = frames(kept->out) - in + 1;
            const double progress = progressAt(kept->properties.at("progress"), at - in, length);
            segue_params params{};
            segue_effect effect;
            ASSERT_EQ(segue_effect_find(running->effect, &effect), SEGUE_OK);
            segue_params_default(effect, kWidth, kHeight, &params);
            const auto& from = pictures_[running->from];
            const auto& to = pictures_[running->to];
            expected = running->curve != nullptr
                           ? expectedEasedFrame(params, kWidth, kHeight, progress, running->curve, from, to)
                           : expectedFrame(params, kWidth, kHeight, progress, from, to);
            SCOPED_TRACE(std::string(running->effect) + " at progress " + std::to_string(progress));
            ++transitionFrames;
            ASSERT_FALSE(expected.empty());
            EXPECT_TRUE(frame(at) == expected);
            continue;
        }
        // No transition: the clip of the top track that has one.
        const std::vector<char>& top = !here[1].empty() ? here[1] : here[0];
        ASSERT_EQ(top.size(), 1u);
        EXPECT_TRUE(frame(at) == pictures_[top[0]]) << "the picture " << top[0];
    }
    EXPECT_EQ(transitionFrames, 10 + 16 + 12 + 8 + 10 + (kCompositionLast - kCompositionFirst + 1));
}

}  // namespace
}  // namespace segue
