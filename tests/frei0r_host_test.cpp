// The frei0r plug-ins in real hosts, headless: MLT's melt joins two pictures through each
// transition, GStreamer's frei0r mixer elements mix them in gst-launch-1.0, and every frame
// either writes equals libsegue's frame on its own at that progress (red, green and blue;
// alpha 255). The plug-ins are found through FREI0R_PATH in the build's plug-in folder;
// GStreamer keeps its registry in a file of this run's own. A host that is not installed
// skips its tests.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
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
using testing::onPath;
using testing::readFile;
using testing::run;
using testing::writeFile;

constexpr uint32_t kWidth = 96;
constexpr uint32_t kHeight = 64;
constexpr size_t kFrameBytes = size_t{kWidth} * kHeight * 4;

// A picture with smooth ramps and noise in every colour byte, alpha 255.
std::vector<uint8_t> makePicture(uint64_t seed) { return testing::noisyPicture(kWidth, kHeight, seed); }

bool writePng(const fs::path& path, const std::vector<uint8_t>& rgba) {
    return testing::writePng(path, rgba, kWidth, kHeight);
}

std::vector<uint8_t> frameAt(const std::vector<uint8_t>& frames, size_t index) {
    return {frames.begin() + static_cast<ptrdiff_t>(index * kFrameBytes),
            frames.begin() + static_cast<ptrdiff_t>((index + 1) * kFrameBytes)};
}

// Each transition, with values for its own parameters and what they mean to the library.
struct HostCase {
    const char* effectName;  // the library's name; the plug-in is segue_<name>
    segue_effect effect;
    std::vector<std::pair<const char*, const char*>> own;  // frei0r parameter name, value
    void (*apply)(segue_params&);
};

// Values for the parameters that editors show, where a transition has any.
const std::vector<HostCase> kOwnSettings = {
    {"flip_black", SEGUE_EFFECT_FLIP_BLACK, {{"distance", "0.3"}}, [](segue_params& p) { p.distance_percent = 16; }},
    {"flip_white", SEGUE_EFFECT_FLIP_WHITE, {{"distance", "0.3"}}, [](segue_params& p) { p.distance_percent = 16; }},
    {"ripple",
     SEGUE_EFFECT_RIPPLE,
     {{"left", "0.1"}, {"top", "0.2"}, {"right", "0.8"}, {"bottom", "0.9"}, {"keep_expanding", "0"}},
     [](segue_params& p) {
         p.rect_left = 9;  // of 96 x 64, floored
         p.rect_top = 12;
         p.rect_right = 76;
         p.rect_bottom = 57;
         p.keep_expanding = 0;
     }},
    {"clock", SEGUE_EFFECT_CLOCK, {}, [](segue_params&) {}},
    {"split", SEGUE_EFFECT_SPLIT, {{"slope", "0.7"}}, [](segue_params& p) { p.slope_percent = 331; }},
};

// Every transition of the library's table, with its own settings where it has them.
std::vector<HostCase> everyTransition() {
    std::vector<HostCase> cases;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const segue_effect_info* info = segue_effect_describe(static_cast<segue_effect>(e));
        HostCase c{info->name, info->effect, {}, [](segue_params&) {}};
        for (const HostCase& own : kOwnSettings) {
            if (std::string(own.effectName) == info->name) c = own;
        }
        cases.push_back(c);
    }
    return cases;
}

const std::vector<HostCase> kCases = everyTransition();

constexpr double kFixedProgress = 0.63;

segue_params paramsOf(const HostCase& c, bool own) {
    segue_params params{};
    segue_params_default(c.effect, kWidth, kHeight, &params);
    if (own) c.apply(params);
    return params;
}

class Frei0rHost : public ::testing::TestWithParam<HostCase> {
protected:
    static void SetUpTestSuite() {
        setenv("FREI0R_PATH", SEGUE_FREI0R_DIR, 1);
        folder_ = fs::path(SEGUE_HOST_TEST_DIR) / ("run-" + std::to_string(getpid()));
        fs::remove_all(folder_);
        fs::create_directories(folder_);
        // A registry of this run's own: a plug-in that failed a scan elsewhere stays
        // blacklisted in that registry until its file is deleted.
        setenv("GST_REGISTRY", (folder_ / "gstreamer-registry.bin").c_str(), 1);
        outgoing_ = makePicture(1);
        incoming_ = makePicture(2);
        ASSERT_TRUE(writePng(folder_ / "a.png", outgoing_));
        ASSERT_TRUE(writePng(folder_ / "b.png", incoming_));
        writeFile(folder_ / "a.rgba", outgoing_);
        writeFile(folder_ / "b.rgba", incoming_);
        std::ofstream(folder_ / "profile")
            << "description=Segue test\nframe_rate_num=25\nframe_rate_den=1\n"
            << "width=" << kWidth << "\nheight=" << kHeight << "\n"
            << "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\n"
            << "display_aspect_num=" << kWidth << "\ndisplay_aspect_den=" << kHeight << "\ncolorspace=601\n";
    }
    static void TearDownTestSuite() {
        if (::testing::UnitTest::GetInstance()->failed_test_count() == 0) fs::remove_all(folder_);
    }

    static std::string plugin(const HostCase& c) { return std::string("segue_") + c.effectName; }

    // melt with the test's profile, rendering to raw RGBA in the folder.
    static std::string melt(const std::string& arguments, const std::string& out) {
        return testing::meltCommand("-profile profile " + arguments + " -consumer avformat:" + out +
                                    " f=rawvideo pix_fmt=rgba real_time=-1");
    }

    // melt joining the two pictures, frames 0 .. last, through the transition.
    static std::string meltJoin(const HostCase& c, int last, const std::string& properties, const std::string& out) {
        const std::string length = std::to_string(last);
        return melt("-track a.png out=" + length + " -track b.png out=" + length + " -transition frei0r." + plugin(c) +
                        " in=0 out=" + length + " a_track=0 b_track=1 " + properties,
                    out);
    }

    static std::string ownProperties(const HostCase& c) {
        std::string properties;
        for (const auto& [name, value] : c.own) properties += std::string(" ") + name + "=" + value;
        return properties;
    }

    static inline fs::path folder_;
    static inline std::vector<uint8_t> outgoing_;
    static inline std::vector<uint8_t> incoming_;
};

using MltHost = Frei0rHost;
using GStreamerHost = Frei0rHost;

TEST_F(MltHost, ListsEveryTransition) {
    if (!onPath("melt")) GTEST_SKIP() << "melt is not installed";
    std::string log;
    ASSERT_TRUE(run(folder_, "melt -query transitions", &log)) << log;
    for (const HostCase& c : kCases) EXPECT_NE(log.find("frei0r." + plugin(c) + "\n"), std::string::npos) << log;
}

// melt as the tests run it ends as melt does: with a consumer that reads no preset (the
// FIFO that holds the avformat consumer back), and failing when the consumer cannot write.
TEST_F(MltHost, RunsMeltToItsOwnEnd) {
    if (!onPath("melt")) GTEST_SKIP() << "melt is not installed";
    struct RunCase {
        std::string consumer;
        bool succeeds;
        const char* writes;  // the file that the consumer writes, if any
    };
    const RunCase cases[] = {
        {"xml:alone.mlt", true, "alone.mlt"},
        {"avformat:no-such-folder/alone.rgba f=rawvideo pix_fmt=rgba", false, nullptr},
    };
    for (const RunCase& c : cases) {
        SCOPED_TRACE(c.consumer);
        std::string log;
        EXPECT_EQ(run(folder_, testing::meltCommand("-profile profile a.png out=0 -consumer " + c.consumer), &log),
                  c.succeeds)
            << log;
        if (c.writes != nullptr) {
            EXPECT_NE(testing::readText(folder_ / c.writes).find("a.png"), std::string::npos);
        }
    }
}

TEST_P(MltHost, JoinsTwoPicturesFrameForFrameAsTheLibraryDraws) {
    if (!onPath("melt")) GTEST_SKIP() << "melt is not installed";
    const HostCase& c = GetParam();
    std::string log;
    // What MLT hands a transition: each picture rendered alone the same way, which must be
    // the picture's own bytes at the profile's size.
    std::vector<uint8_t> inputs[2];
    const char* names[2] = {"a", "b"};
    for (int i = 0; i < 2; ++i) {
        const std::string out = std::string(names[i]) + "-alone-" + c.effectName + ".rgba";
        ASSERT_TRUE(run(folder_, melt(std::string(names[i]) + ".png out=0", out), &log)) << log;
        inputs[i] = readFile(folder_ / out);
    }
    ASSERT_TRUE(inputs[0] == outgoing_);
    ASSERT_TRUE(inputs[1] == incoming_);

    // Progress fixed, the transition's own parameters set.
    const std::string fixedOut = std::string("fixed-") + c.effectName + ".rgba";
    ASSERT_TRUE(
        run(folder_, meltJoin(c, 2, "progress=" + std::to_string(kFixedProgress) + ownProperties(c), fixedOut), &log))
        << log;
    const auto fixed = readFile(folder_ / fixedOut);
    ASSERT_EQ(fixed.size(), 3 * kFrameBytes) << log;
    const auto expected = expectedFrame(paramsOf(c, true), kWidth, kHeight, kFixedProgress, inputs[0], inputs[1]);
    ASSERT_FALSE(expected.empty());
    // Neither picture: a transition that is not found would leave the pictures as they are.
    ASSERT_NE(expected, inputs[0]);
    ASSERT_NE(expected, inputs[1]);
    for (size_t frame = 0; frame < 3; ++frame) EXPECT_TRUE(frameAt(fixed, frame) == expected) << "frame " << frame;

    // Progress keyframed from 0 on the first frame to 1 on the last, default parameters.
    constexpr int kLast = 19;
    const std::string keyedOut = std::string("keyframed-") + c.effectName + ".rgba";
    ASSERT_TRUE(run(folder_, meltJoin(c, kLast, "'progress=0=0;-1=1'", keyedOut), &log)) << log;
    const auto keyed = readFile(folder_ / keyedOut);
    ASSERT_EQ(keyed.size(), (kLast + 1) * kFrameBytes) << log;
    for (int frame = 0; frame <= kLast; ++frame) {
        const double progress = static_cast<double>(frame) / kLast;
        EXPECT_TRUE(frameAt(keyed, static_cast<size_t>(frame)) ==
                    expectedFrame(paramsOf(c, false), kWidth, kHeight, progress, inputs[0], inputs[1]))
            << "frame " << frame << " at progress " << progress;
    }
}

TEST_P(GStreamerHost, MixesTwoPicturesAsTheLibraryAndMeltDraw) {
    if (!onPath("gst-launch-1.0")) GTEST_SKIP() << "gst-launch-1.0 is not installed";
    const HostCase& c = GetParam();
    std::string element = "frei0r-mixer-" + plugin(c);
    std::replace(element.begin(), element.end(), '_', '-');
    std::string properties = " progress=" + std::to_string(kFixedProgress);
    for (auto [name, value] : c.own) {
        std::string property = name;
        std::replace(property.begin(), property.end(), '_', '-');
        // GStreamer takes a frei0r bool as a boolean property.
        properties +=
            " " + property + "=" + (property == "keep-expanding" ? (value[0] == '0' ? "false" : "true") : value);
    }
    const std::string raw = " ! rawvideoparse format=rgba width=" + std::to_string(kWidth) +
                            " height=" + std::to_string(kHeight) + " framerate=25/1";
    const std::string out = std::string("gst-") + c.effectName + ".rgba";
    std::string log;
    ASSERT_TRUE(run(folder_,
                    "gst-launch-1.0 -q filesrc location=a.rgba" + raw + " ! m.sink_0 filesrc location=b.rgba" + raw +
                        " ! m.sink_1 " + element + " name=m" + properties + " ! filesink location=" + out,
                    &log))
        << log;
    const auto mixed = readFile(folder_ / out);
    const auto expected = expectedFrame(paramsOf(c, true), kWidth, kHeight, kFixedProgress, outgoing_, incoming_);
    ASSERT_FALSE(expected.empty());
    ASSERT_NE(expected, outgoing_);
    EXPECT_TRUE(mixed == expected) << log;

    // The same frame through melt, from the same pictures.
    if (!onPath("melt")) return;
    const std::string meltOut = std::string("gst-melt-") + c.effectName + ".rgba";
    ASSERT_TRUE(
        run(folder_, meltJoin(c, 0, "progress=" + std::to_string(kFixedProgress) + ownProperties(c), meltOut), &log))
        << log;
    EXPECT_TRUE(readFile(folder_ / meltOut) == mixed);
}

// easing at ease-in's value, progress a quarter: the library's frame at ease-in's time.
constexpr double kEasedProgress = 0.25;

std::string easeInValue() { return std::to_string(testing::easingValue("ease-in")); }

// The frame the hosts must give, checked to differ from the linear one and the pictures'.
std::vector<uint8_t> easeInFrame(const HostCase& c, const std::vector<uint8_t>& from, const std::vector<uint8_t>& to) {
    const segue_params params = paramsOf(c, false);
    auto eased = expectedEasedFrame(params, kWidth, kHeight, kEasedProgress, "ease-in", from, to);
    EXPECT_FALSE(eased.empty());
    EXPECT_NE(eased, expectedFrame(params, kWidth, kHeight, kEasedProgress, from, to));
    EXPECT_NE(eased, from);
    return eased;
}

TEST_P(MltHost, EasesProgressWithTheNamedCurve) {
    if (!onPath("melt")) GTEST_SKIP() << "melt is not installed";
    const HostCase& c = GetParam();
    ASSERT_GT(testing::easingValue("ease-in"), 0.0);
    const std::string out = std::string("eased-") + c.effectName + ".rgba";
    std::string log;
    ASSERT_TRUE(run(folder_,
                    meltJoin(c, 0, "progress=" + std::to_string(kEasedProgress) + " easing=" + easeInValue(), out),
                    &log))
        << log;
    EXPECT_TRUE(readFile(folder_ / out) == easeInFrame(c, outgoing_, incoming_)) << log;
}

TEST_P(GStreamerHost, EasesProgressWithTheNamedCurve) {
    if (!onPath("gst-launch-1.0")) GTEST_SKIP() << "gst-launch-1.0 is not installed";
    const HostCase& c = GetParam();
    ASSERT_GT(testing::easingValue("ease-in"), 0.0);
    std::string element = "frei0r-mixer-" + plugin(c);
    std::replace(element.begin(), element.end(), '_', '-');
    const std::string raw = " ! rawvideoparse format=rgba width=" + std::to_string(kWidth) +
                            " height=" + std::to_string(kHeight) + " framerate=25/1";
    const std::string out = std::string("gst-eased-") + c.effectName + ".rgba";
    std::string log;
    ASSERT_TRUE(run(folder_,
                    "gst-launch-1.0 -q filesrc location=a.rgba" + raw + " ! m.sink_0 filesrc location=b.rgba" + raw +
                        " ! m.sink_1 " + element + " name=m progress=" + std::to_string(kEasedProgress) +
                        " easing=" + easeInValue() + " ! filesink location=" + out,
                    &log))
        << log;
    EXPECT_TRUE(readFile(folder_ / out) == easeInFrame(c, outgoing_, incoming_)) << log;
}

// A page's commands for the video editors, with the lines that continue them: by default
// those of the page on video editors (docs/video-editors.md).
struct PageCommands {
    std::string melt, gstreamer, xml;
};

PageCommands pageCommands(const char* file = SEGUE_VIDEO_EDITORS_PAGE) {
    std::ifstream in(file);
    const std::string page{std::istreambuf_iterator<char>(in), {}};
    PageCommands commands;
    std::stringstream lines(page);
    std::string block;  // the fence's language inside a fenced block, empty outside
    std::string* command = nullptr;
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind("```", 0) == 0) {
            block = block.empty() ? line.substr(3) : "";
            command = nullptr;
            continue;
        }
        if (block == "xml") {
            commands.xml += line + "\n";
        } else if (block == "sh") {
            if (command == nullptr && line.rfind("melt a.png", 0) == 0) command = &commands.melt;
            if (command == nullptr && line.rfind("gst-launch-1.0 ", 0) == 0) command = &commands.gstreamer;
            if (command == nullptr) continue;
            const bool continues = !line.empty() && line.back() == '\\';
            *command += continues ? line.substr(0, line.size() - 1) : line;
            if (!continues) command = nullptr;
        }
    }
    return commands;
}

// s with its only occurrence of what replaced, or empty if what is not there once.
std::string replaced(const std::string& s, const std::string& what, const std::string& with) {
    const size_t at = s.find(what);
    if (at == std::string::npos || s.find(what, at + 1) != std::string::npos) return {};
    return s.substr(0, at) + with + s.substr(at + what.size());
}

using VideoEditorsPageHost = Frei0rHost;

// The page's melt command and MLT XML as written, then again at the test's profile
// into raw frames: the outgoing picture, the clock over the 20 frames of the mix, the
// incoming picture.
TEST_F(VideoEditorsPageHost, MeltCommandAndXmlJoinThePicturesThroughTheClock) {
    if (!onPath("melt")) GTEST_SKIP() << "melt is not installed";
    const PageCommands page = pageCommands();
    ASSERT_FALSE(page.melt.empty());
    ASSERT_FALSE(page.xml.empty());
    std::ofstream(folder_ / "joined.mlt") << page.xml;
    const std::string xmlCommand = "melt joined.mlt -consumer avformat:joined.mp4";
    const std::string rawConsumer = " -consumer avformat:joined.rgba f=rawvideo pix_fmt=rgba real_time=-1";
    const HostCase& clock = kCases[3];
    ASSERT_STREQ(clock.effectName, "clock");

    for (const std::string& command : {page.melt, xmlCommand}) {
        SCOPED_TRACE(command);
        const std::string arguments = command.substr(std::string("melt ").size());
        std::string log;
        fs::remove(folder_ / "joined.mp4");
        ASSERT_TRUE(run(folder_, testing::meltCommand(arguments), &log)) << log;
        EXPECT_GT(fs::file_size(folder_ / "joined.mp4"), 0u);

        const std::string raw = replaced(arguments, " -consumer avformat:joined.mp4", rawConsumer);
        ASSERT_FALSE(raw.empty());
        fs::remove(folder_ / "joined.rgba");
        ASSERT_TRUE(run(folder_, testing::meltCommand("-profile profile " + raw), &log)) << log;
        const auto frames = readFile(folder_ / "joined.rgba");
        ASSERT_EQ(frames.size(), 40 * kFrameBytes) << log;
        for (size_t frame = 0; frame < 40; ++frame) {
            std::vector<uint8_t> expected;
            if (frame < 10) {
                expected = outgoing_;
            } else if (frame >= 30) {
                expected = incoming_;
            } else {
                const double progress = static_cast<double>(frame - 10) / 19;
                expected = expectedFrame(paramsOf(clock, false), kWidth, kHeight, progress, outgoing_, incoming_);
            }
            EXPECT_TRUE(frameAt(frames, frame) == expected) << "frame " << frame;
        }
    }
}

// The README's short example for video editors is the page's melt command.
TEST(VideoEditorsPage, TheReadmesMeltCommandIsThePages) {
    EXPECT_FALSE(pageCommands().melt.empty());
    EXPECT_EQ(pageCommands(SEGUE_README).melt, pageCommands().melt);
}

// The page's pipeline as written, then into raw bytes: the clock half-way.
TEST_F(VideoEditorsPageHost, GstLaunchPipelineMixesThePicturesHalfWay) {
    if (!onPath("gst-launch-1.0")) GTEST_SKIP() << "gst-launch-1.0 is not installed";
    const std::string pipeline = pageCommands().gstreamer;
    ASSERT_FALSE(pipeline.empty());
    std::string log;
    ASSERT_TRUE(run(folder_, pipeline, &log)) << log;
    EXPECT_GT(fs::file_size(folder_ / "half.png"), 0u);

    const std::string raw =
        replaced(pipeline, "! videoconvert ! pngenc ! filesink location=half.png", "! filesink location=half.rgba");
    ASSERT_FALSE(raw.empty());
    ASSERT_TRUE(run(folder_, raw, &log)) << log;
    EXPECT_TRUE(readFile(folder_ / "half.rgba") ==
                expectedFrame(paramsOf(kCases[3], false), kWidth, kHeight, 0.5, outgoing_, incoming_));
}

std::string caseName(const ::testing::TestParamInfo<HostCase>& info) { return info.param.effectName; }

INSTANTIATE_TEST_SUITE_P(Transitions, MltHost, ::testing::ValuesIn(kCases), caseName);
INSTANTIATE_TEST_SUITE_P(Transitions, GStreamerHost, ::testing::ValuesIn(kCases), caseName);

}  // namespace
}  // namespace segue
