/*
 * Drives the built segue program from outside: the tests run it through the shell in a temporary
 * folder of their own, then check its exit code, its two output streams and the files it wrote.
 * The fixture's run() captures the streams into an Outcome, and the WebP helpers decode the
 * animations so that their size, timing and pixels can be compared with expected pictures. Tests
 * that need input files first run the pictures command, whose outgoing.png and incoming.png later
 * commands read from the same folder. One parameterized test covers bad preview input; the last
 * tests cover play, with and without a display.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <webp/demux.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/media/picture.h"

namespace segue {
namespace {

namespace fs = std::filesystem;

// The result of one run of the program. The texts are copies, so they stay valid when the next run
// overwrites the capture files.
struct Outcome {
    int exitCode;
    std::string output;
    std::string errors;
};

// Reads the whole file as text. A file that cannot be opened gives an empty string rather than an
// error.
std::string fileText(const fs::path& path) {
    std::ifstream in(path);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Gives each test an empty folder and a way to run segue with its output captured there.
class SeguePreview : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test processes running at the same time apart, and the test name
        // keeps tests within one process apart.
        folder_ = fs::temp_directory_path() / ("segue-preview-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left, so that old files cannot
        // satisfy a check.
        fs::remove_all(folder_);
        // The name of a parameterized test contains a slash, which makes this a nested folder, so
        // the parents must be created too.
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // An empty name gives the folder itself with a trailing separator, which is how tests pass the
    // folder to --out.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // Runs segue with the arguments, after the environment settings in `environment`.
    Outcome run(const std::string& arguments, const std::string& environment = "") const {
        // The shell splits and interprets this string, so arguments with spaces or parentheses
        // must bring their own quotes. The environment text stands before the program, so it may
        // be plain assignments or a command such as env that starts the program.
        const std::string command =
            environment + " " + SEGUE_PATH + " " + arguments + " >" + path("stdout.txt") + " 2>" + path("stderr.txt");
        const int status = std::system(command.c_str());
        // -1 marks a shell that did not exit normally, so it cannot be mistaken for one of the
        // exit codes the tests expect.
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText(path("stdout.txt")),
                       fileText(path("stderr.txt"))};
    }

    fs::path folder_;
};

// What an animated WebP holds, read back with libwebp's own decoder.
struct DecodedAnimation {
    // Stays false when the bytes cannot be opened as an animation; the other fields then keep
    // their defaults.
    bool valid = false;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t frames = 0;
    int endMs = 0;                      // when the last frame stops showing
    std::vector<uint8_t> lastFrameRgb;  // the last frame, alpha dropped
};

DecodedAnimation decodeAnimation(const std::vector<uint8_t>& bytes) {
    DecodedAnimation result;
    // WebPData only points at the bytes, so they must outlive the decoder.
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    if (decoder == nullptr) return result;
    WebPAnimInfo info;
    if (WebPAnimDecoderGetInfo(decoder, &info)) {
        result.valid = true;
        result.width = info.canvas_width;
        result.height = info.canvas_height;
        // This count comes from the file's information, not from counting the frames decoded
        // below.
        result.frames = info.frame_count;
        uint8_t* rgba = nullptr;
        // Each pass replaces the picture and the end time, so after the loop both belong to the
        // last frame. All frames have to be decoded in order because a WebP frame may change only
        // part of the canvas.
        while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &rgba, &result.endMs)) {
        }
        // Copies before the decoder is deleted, since it owns the buffer; rgba stays null if no
        // frame was decoded. Skipping every fourth byte leaves the layout of Picture::rgb: a 64 x
        // 48 canvas has 12288 bytes, of which 9216 are kept.
        for (size_t i = 0; rgba != nullptr && i < size_t{info.canvas_width} * info.canvas_height * 4; ++i)
            if (i % 4 != 3) result.lastFrameRgb.push_back(rgba[i]);
    }
    WebPAnimDecoderDelete(decoder);
    return result;
}

TEST_F(SeguePreview, AllWritesEveryBuiltEffectsAnimationAndSheet) {
    const Outcome outcome = run("preview all --size 64x48 --fps 10 --out " + path("out"));
    // Stops here on failure because everything below reads files this run should have written.
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // At 10 frames a second: one frame per 100 ms of the effect, then the incoming picture.
    const std::map<std::string, std::pair<uint32_t, int>> framesAndDuration = {
        {"flip_black", {11, 1000}}, {"flip_white", {11, 1000}}, {"ripple", {41, 4000}},    {"clock", {16, 1500}},
        {"split", {11, 1000}},      {"crossfade", {11, 1000}},  {"fade_black", {11, 1000}}};
    const Picture incoming = builtinIncomingPicture(64, 48);
    for (const std::string& effect : effectNames()) {
        SCOPED_TRACE(effect);
        const DecodedAnimation animation = decodeAnimation(readFileBytes(path("out/" + effect + ".webp")));
        ASSERT_TRUE(animation.valid);
        EXPECT_EQ(animation.width, 64u);
        EXPECT_EQ(animation.height, 48u);
        // at() throws for an effect with no entry in the table, so a new effect fails this test
        // until its frame count and duration are added.
        EXPECT_EQ(animation.frames, framesAndDuration.at(effect).first);
        // Half a second's rest on the first and on the last picture.
        EXPECT_EQ(animation.endMs, framesAndDuration.at(effect).second + 1000);
        // An exact comparison: the last frame must be the incoming picture byte for byte, which a
        // lossy encoding would not give.
        EXPECT_EQ(animation.lastFrameRgb, incoming.rgb);
        // Twelve 160 x 120 thumbnails, four across, 8 pixels apart, with a 20-pixel label under each.
        const Picture sheet = readPicture(path("out/" + effect + "-sheet.png"));
        // 4 x (160 + 8) + 8 = 680 wide, and three rows of 120 + 20 + 8, plus 8, make 452 high.
        EXPECT_EQ(sheet.width, 680u);
        EXPECT_EQ(sheet.height, 452u);
    }
}

// Every frame of an animated WebP, alpha dropped, with when it stops showing.
std::vector<std::pair<int, std::vector<uint8_t>>> animationFrames(const std::vector<uint8_t>& bytes) {
    std::vector<std::pair<int, std::vector<uint8_t>>> frames;
    const WebPData data{bytes.data(), bytes.size()};
    WebPAnimDecoderOptions options;
    WebPAnimDecoderOptionsInit(&options);
    options.color_mode = MODE_RGBA;
    WebPAnimDecoder* decoder = WebPAnimDecoderNew(&data, &options);
    WebPAnimInfo info;
    // The null check comes first so that the information is never asked of a missing decoder.
    // Deleting a null decoder does nothing, so both failures share this exit and return an empty
    // list.
    if (decoder == nullptr || !WebPAnimDecoderGetInfo(decoder, &info)) {
        WebPAnimDecoderDelete(decoder);
        return frames;
    }
    uint8_t* rgba = nullptr;
    int endMs = 0;
    // The decoder reuses its buffer for the next frame, so each picture is copied inside the loop.
    while (WebPAnimDecoderHasMoreFrames(decoder) && WebPAnimDecoderGetNext(decoder, &rgba, &endMs)) {
        std::vector<uint8_t> rgb;
        for (size_t i = 0; i < size_t{info.canvas_width} * info.canvas_height * 4; ++i)
            if (i % 4 != 3) rgb.push_back(rgba[i]);
        frames.emplace_back(endMs, std::move(rgb));
    }
    WebPAnimDecoderDelete(decoder);
    return frames;
}

// A preview with a curve shows, at each time t of the animation, the frame segue render
// draws in order at the eased times up to e(t); its sheet is another than the linear one's.
TEST_F(SeguePreview, EasedAnimationShowsTheFramesAtTheEasedTimes) {
    ASSERT_EQ(run("pictures --size 32x24 --out " + path("")).exitCode, 0);
    // The run without a curve is the baseline for the comparisons at the end of each round and
    // after the loop.
    ASSERT_EQ(run("preview clock --size 32x24 --fps 20 --duration 300 --out " + path("linear")).exitCode, 0);
    for (const char* curve : {"ease-in-out", "steps(4, jump-start)", "cubic-bezier(0.1, 0.7, 1, 0.1)"}) {
        SCOPED_TRACE(curve);
        const std::string folder = path("eased");
        // Removes the previous curve's files, so that a run that wrote nothing cannot pass on
        // them.
        fs::remove_all(folder);
        // The single quotes keep the shell from interpreting the spaces and parentheses in curves
        // such as steps(4, jump-start).
        const Outcome outcome = run("preview clock --size 32x24 --fps 20 --duration 300 --easing '" +
                                    std::string(curve) + "' --out " + folder);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        const auto frames = animationFrames(readFileBytes(folder + "/clock.webp"));
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames.back().first, 300 + 1000) << "the animation lasts as long with a curve";
        // Grows by one time per step, so each render starts afresh and replays all the earlier
        // times before the one compared. Frames that depend on what was drawn before are thus
        // tested too.
        std::string eased;
        // 20 frames a second makes a step of 50 ms, so t takes the six values 0 to 250. The end,
        // 300, is the incoming picture and is not rendered here.
        for (uint32_t t = 0; t < 300; t += 50) {
            uint32_t at = 0;
            ASSERT_EQ(segue_easing_time(curve, 300, t, &at), SEGUE_OK);
            eased += (t == 0 ? "" : ",") + std::to_string(at);
            ASSERT_EQ(run("render clock --from " + path("outgoing.png") + " --to " + path("incoming.png") +
                          " --size 32x24 --bpp 32 --duration 300 --at " + eased + " --out " + path("rendered.png"))
                          .exitCode,
                      0);
            // The frame of t shows from 500 + t ms (the first from 0): the first frame that
            // ends after that, however the encoder merged frames that are the same.
            const int shownAt = 500 + static_cast<int>(t);
            // For t = 50 the time is 550, and the frame ending at 600 is found. If the encoder
            // merged it with the frame of t = 0, a single frame ends at 600 and both times find
            // it. The comparison must be strict, because a frame that ends at 550 is no longer
            // showing then.
            const auto frame =
                std::find_if(frames.begin(), frames.end(), [&](const auto& f) { return f.first > shownAt; });
            ASSERT_NE(frame, frames.end());
            EXPECT_EQ(frame->second, readPicture(path("rendered.png")).rgb) << "t " << t << ", eased times " << eased;
        }
        EXPECT_NE(readFileBytes(folder + "/clock-sheet.png"), readFileBytes(path("linear/clock-sheet.png")));
    }
    ASSERT_EQ(run("preview clock --size 32x24 --fps 20 --duration 300 --easing linear --out " + path("named")).exitCode,
              0);
    // Naming the linear curve must give the same bytes as giving no curve at all.
    EXPECT_EQ(readFileBytes(path("named/clock-sheet.png")), readFileBytes(path("linear/clock-sheet.png")));
    EXPECT_EQ(readFileBytes(path("named/clock.webp")), readFileBytes(path("linear/clock.webp")));
}

TEST_F(SeguePreview, PicturesOfAnyShapeCoverTheFrameIn16Bits) {
    // The pictures are wide and the frame below is upright, so neither their size nor their shape
    // matches it.
    ASSERT_EQ(run("pictures --size 90x20 --out " + path("")).exitCode, 0);
    const Outcome outcome = run("preview clock --from " + path("outgoing.png") + " --to " + path("incoming.png") +
                                " --size 48x64 --bpp 16 --param1 500 --fps 20 --out " + path("out"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const DecodedAnimation animation = decodeAnimation(readFileBytes(path("out/clock.webp")));
    ASSERT_TRUE(animation.valid);
    EXPECT_EQ(animation.width, 48u);
    EXPECT_EQ(animation.height, 64u);
    // 500 ms at 50 ms a frame gives 10 frames, and the incoming picture is the eleventh.
    EXPECT_EQ(animation.frames, 11u);
    const Picture sheet = readPicture(path("out/clock-sheet.png"));
    // The thumbnail keeps the frame's shape at a height of 120: 120 x 48 / 64 = 90.
    EXPECT_EQ(sheet.width, 4u * (90 + 8) + 8);  // thumbnails 90 x 120 for an upright frame
    EXPECT_EQ(sheet.height, 452u);
    // Naming one effect must not write the others.
    EXPECT_FALSE(fs::exists(path("out/flip_black.webp")));
}

// A PNG that says it is 0 x 0 pixels, its header checksum correct.
std::vector<uint8_t> zeroSizePng() {
    std::vector<uint8_t> bytes = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const std::vector<uint8_t> header = {0, 0, 0, 13, 'I', 'H', 'D', 'R', 0, 0, 0, 0, 0, 0, 0, 0, 8, 2, 0, 0, 0};
    bytes.insert(bytes.end(), header.begin(), header.end());
    // A PNG checksum covers the chunk's type and data but not its 4-byte length, so the first 4
    // bytes are skipped.
    const uLong crc = crc32(0, header.data() + 4, static_cast<uInt>(header.size() - 4));
    // PNG stores numbers with the highest byte first.
    for (const int shift : {24, 16, 8, 0}) bytes.push_back(static_cast<uint8_t>(crc >> shift));
    const std::vector<uint8_t> end = {0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};
    bytes.insert(bytes.end(), end.begin(), end.end());
    return bytes;
}

// One command line that preview must refuse, with a piece of text the error message must contain.
struct BadPreview {
    const char* what;
    std::string arguments;  // GOOD, TRUNCATED, TEXT, EMPTY and ZERO stand for pictures of the test
    const char* mentions;
    // googletest prints the parameter through this; without it, the struct would appear as raw
    // bytes.
    friend void PrintTo(const BadPreview& bad, std::ostream* out) { *out << bad.what; }
};

// Adds the parameter to the fixture, keeping its folder and run().
class SeguePreviewRefuses : public SeguePreview, public ::testing::WithParamInterface<BadPreview> {};

TEST_P(SeguePreviewRefuses, ExitsWithTwoAndOneLineAndWritesNothing) {
    ASSERT_EQ(run("pictures --size 32x24 --out " + path("")).exitCode, 0);
    const std::vector<uint8_t> png = readFileBytes(path("outgoing.png"));
    // Half of a real PNG still begins with the PNG signature, so this case is a damaged picture
    // rather than an unknown file type.
    writeFileAtomically(path("truncated.png"), std::vector<uint8_t>(png.begin(), png.begin() + png.size() / 2));
    writeFileAtomically(path("notes.txt"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeFileAtomically(path("empty.png"), {});
    writeFileAtomically(path("zero.png"), zeroSizePng());
    // The two --fps cases therefore give the option twice, as in "--fps 0 --size 32x24 --fps 5".
    // They pass only if the bad first value is refused and not silently replaced by the later one.
    std::string arguments = GetParam().arguments + " --size 32x24 --fps 5 --out " + path("out");
    for (const auto& [key, file] : std::map<std::string, std::string>{{"GOOD", "outgoing.png"},
                                                                      {"TRUNCATED", "truncated.png"},
                                                                      {"TEXT", "notes.txt"},
                                                                      {"EMPTY", "empty.png"},
                                                                      {"ZERO", "zero.png"}}) {
        // The search starts again from the front after each replacement, so a path must not
        // contain its own key or the loop would not end. Upper-case keys and lower-case file names
        // keep them apart.
        for (size_t at = arguments.find(key); at != std::string::npos; at = arguments.find(key))
            arguments.replace(at, key.size(), path(file));
    }
    const Outcome outcome = run(arguments);
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_NE(outcome.errors.find(GetParam().mentions), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    // Even the output folder must be missing, so the refusal has to come before it is created.
    EXPECT_FALSE(fs::exists(path("out")));
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SeguePreviewRefuses,
    ::testing::Values(BadPreview{"truncated PNG", "preview all --from TRUNCATED --to GOOD", "truncated.png"},
                      BadPreview{"text file", "preview clock --from GOOD --to TEXT", "not a PNG, JPEG, WebP or TIFF"},
                      BadPreview{"empty file", "preview split --to EMPTY", "empty.png"},
                      BadPreview{"zero-size PNG", "preview flip_black --from ZERO", "zero.png"},
                      BadPreview{"unknown effect", "preview fade", "fade"},
                      BadPreview{"duration 0", "preview clock --param1 0", "0 ms"},
                      BadPreview{"frame rate 0", "preview clock --fps 0", "--fps"},
                      BadPreview{"bit count 24", "preview clock --bpp 24", "--bpp"},
                      BadPreview{"rectangle empty", "preview ripple --rect 10,10,5,5",
                                 "--rect 10,10,5,5: the rectangle is empty or inverted"},
                      BadPreview{"fractional frame rate", "preview clock --fps 2.5",
                                 "--fps: must be a whole number from 1 to 120"}),
    [](const ::testing::TestParamInfo<BadPreview>& info) {
        // googletest accepts only letters, digits and underscores here, and names must be unique.
        // "zero-size PNG" becomes zero_size_PNG, so two descriptions must differ in more than
        // punctuation.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

// segue play in a window of SDL's offscreen video driver, drawn by its software renderer:
// no display needed. The driver starts the system's EGL, whose allocations outlive the
// program; leak checks are left to the other tests when built with the sanitizers.
const std::string kOffscreen = "SDL_VIDEODRIVER=offscreen SDL_RENDER_DRIVER=software ASAN_OPTIONS=detect_leaks=0";

// Reads the number just before " frames presented". In "clock: 12 frames presented" that text
// starts at 9 and the space before the number is at 6, so two characters from 7 give 12. Output
// without the phrase gives 0, which fails the caller's check.
uint64_t framesPresented(const std::string& output) {
    const size_t at = output.find(" frames presented");
    if (at == std::string::npos) return 0;
    const size_t start = output.rfind(' ', at - 1);
    // If the number opens the output, rfind returns npos; the unsigned sums wrap to start 0 and
    // length at, which is still right.
    return std::stoull(output.substr(start + 1, at - start - 1));
}

TEST_F(SeguePreview, PlayShowsTheBuiltPluginsFramesAndExits) {
    ASSERT_EQ(run("pictures --size 90x20 --out " + path("")).exitCode, 0);
    const std::string pictures = " --from " + path("outgoing.png") + " --to " + path("incoming.png");
    for (const char* arguments : {"play clock --size 64x48 --param1 200", "play split --bpp 16 --param1 200",
                                  "play flip_white --size 32x32 --param1 150 --plugin " FLIP_WHITE_PATH}) {
        SCOPED_TRACE(arguments);
        const Outcome outcome = run(arguments + pictures, kOffscreen);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        EXPECT_GT(framesPresented(outcome.output), 0u) << outcome.output;
        // A plug-in library is named by its file, which need not be the effect's.
        const std::string player = std::string(arguments).find("--plugin") != std::string::npos
                                       ? std::string(FLIP_WHITE_PATH)
                                       : std::string(arguments).substr(5, std::string(arguments).find(' ', 5) - 5);
        // rfind from position 0 can match only at the start, so the output has to begin with the
        // name. For "play clock --size 64x48" the name runs from 5 to the space at 10, giving
        // "clock".
        EXPECT_EQ(outcome.output.rfind(player + ": ", 0), 0u) << outcome.output;
        EXPECT_NE(outcome.output.find("frames per second"), std::string::npos) << outcome.output;
    }
}

// Without a display SDL would fall back to a window nobody sees; segue says so instead
// of reporting a transition played.
TEST_F(SeguePreview, PlayWithoutADisplayExitsWithTwo) {
    ASSERT_EQ(run("pictures --size 32x24 --out " + path("")).exitCode, 0);
    // Here env starts the program with the display variables removed. SDL_VIDEODRIVER goes too, so
    // that a driver chosen in the caller's environment cannot stand in for a display.
    const Outcome outcome = run("play clock --from " + path("outgoing.png") + " --to " + path("incoming.png"),
                                "env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER ASAN_OPTIONS=detect_leaks=0");
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_EQ(outcome.errors.find("segue: no display to play on"), 0u) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_EQ(outcome.output.find("frames presented"), std::string::npos) << outcome.output;
}

TEST_F(SeguePreview, PlayRefusesWhatItCannotLoad) {
    ASSERT_EQ(run("pictures --size 32x24 --out " + path("")).exitCode, 0);
    writeFileAtomically(path("notes.txt"), {'h', 'i', '\n'});
    const std::string pictures = " --from " + path("outgoing.png") + " --to " + path("incoming.png");
    // The cases are a missing library, a text file as library, a text file as picture, an unknown
    // effect, no --to picture, an inverted rectangle and a hold time that is not a number.
    const std::vector<std::string> refused = {
        "play clock" + pictures + " --plugin " + path("missing.so"),
        "play clock" + pictures + " --plugin " + path("notes.txt"),
        "play clock --from " + path("notes.txt") + " --to " + path("incoming.png"),
        "play fade" + pictures,
        "play clock --from " + path("outgoing.png"),
        "play ripple" + pictures + " --rect 10,10,5,5",
        "play clock" + pictures + " --hold soon",
    };
    for (const std::string& arguments : refused) {
        SCOPED_TRACE(arguments);
        // Uses the offscreen driver so that a missing display cannot be the reason for exit code
        // 2.
        const Outcome outcome = run(arguments, kOffscreen);
        EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
        EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    }
}

}  // namespace
}  // namespace segue
