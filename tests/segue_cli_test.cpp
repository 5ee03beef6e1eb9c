/*
 * Runs the segue command line tool as a child process and checks what a user of it would see: its
 * exit code, its two output streams and the files it writes. A test prepares pictures in a
 * temporary folder of its own, hands the tool one argument string through the shell, then reads
 * the results back as text, raw surfaces or decoded pictures. Expected values come from fixed
 * numbers, from a second run asked for the same frames in another way, or from calls to the
 * library itself. A table of bad command lines goes through one shared parameterized test, which
 * turns placeholder words into paths in the folder before running each row.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <zlib.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/memory_surface.h"
#include "segue/segue.h"
#include "support/fixtures.h"
#include "support/photos.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/media/surface_io.h"

namespace segue {
namespace {

namespace fs = std::filesystem;

// The streams are read back after the process has ended, so they hold all it wrote.
struct Outcome {
    // -1 stands for a status that is not a normal exit, or for a shell that could not be started.
    // It can't be mistaken for the 0 and 2 that the tests expect.
    int exitCode;
    std::string errors;
    std::string output;
};

// Gives a test a private folder and a way to run the tool in it. gtest builds a new fixture object
// for each test, so nothing carries over from one to the next.
class SegueCommand : public ::testing::Test {
protected:
    void SetUp() override {
        // The process id keeps test programs running at the same time apart, and the test name
        // keeps the tests of one program apart. The name of a parameterized test holds a slash, as
        // in Test/case, so the folder may lie two levels deep; create_directories makes both
        // levels.
        folder_ = fs::temp_directory_path() / ("segue-cli-" + std::to_string(::getpid()) + "-" +
                                               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids are reused, so a folder of the same name may remain from an interrupted run.
        // Its files could satisfy a check that the tool wrote something, or break one that it
        // wrote nothing.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }

    // An empty name gives the folder itself with a slash at its end, which is how the tests pass
    // it to the pictures command as its output folder.
    std::string path(const std::string& name) const { return (folder_ / name).string(); }

    // The arguments reach the shell as they are, so a caller must quote what the shell would
    // interpret, such as the parentheses and blanks of a timing curve. Each run overwrites
    // stdout.txt and stderr.txt, so texts of an earlier run survive only in its Outcome.
    Outcome run(const std::string& arguments) const {
        const std::string command =
            std::string(SEGUE_PATH) + " " + arguments + " 2>" + path("stderr.txt") + " >" + path("stdout.txt");
        const int status = std::system(command.c_str());
        // system returns a wait status, not an exit code: exit code 2 arrives as 512 on Linux. It
        // has to be unpacked before it can be compared.
        return Outcome{WIFEXITED(status) ? WEXITSTATUS(status) : -1, fileText("stderr.txt"), fileText("stdout.txt")};
    }

    // A file that can't be opened reads as an empty string, so a test that relies on content has
    // to check for that content.
    std::string fileText(const std::string& name) const {
        std::ifstream in(path(name));
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }

    void writeBytes(const std::string& name, const std::vector<uint8_t>& bytes) const {
        writeFileAtomically(path(name), bytes);
    }

    // Two raw surfaces with no black pixel, so the flip's black fill stands out.
    void writeRawPictures(uint32_t width, uint32_t height, uint32_t bits) const {
        MemorySurface from(width, height, bits), to(width, height, bits);
        // Values run from 1 to 1000 here and from 2 to 1001 in the other picture. They fit in 16
        // bits, so neither pixel format can cut one down to 0, which would count as black.
        testing::paint(from, [](uint32_t x, uint32_t y) { return 1 + (x + y) % 1000; });
        testing::paint(to, [](uint32_t x, uint32_t y) { return 2 + (x * 3 + y) % 1000; });
        writeBytes("from.raw", from.memory());
        writeBytes("to.raw", to.memory());
    }

    // Set in SetUp, before a test body runs; path() and all file helpers build on it.
    fs::path folder_;
};

// Lists the columns whose pixels are 0 from top to bottom, in ascending order. The order matters,
// because the caller compares the list with one it builds from left to right.
std::vector<uint32_t> fullyBlackColumns(const MemorySurface& work) {
    std::vector<uint32_t> columns;
    for (uint32_t x = 0; x < work.width(); ++x) {
        bool black = true;
        // The loop condition tests black too, so a column is left at its first pixel that is not
        // 0.
        for (uint32_t y = 0; y < work.height() && black; ++y) black = testing::pixelAt(work, x, y) == 0;
        if (black) columns.push_back(x);
    }
    return columns;
}

// Both pixel formats must show the same black columns, so one table of expected ranges serves the
// two passes. The second pass overwrites the files of the first.
TEST_F(SegueCommand, RendersTheFlipsReferenceFramesOneFilePerFrame) {
    for (const uint32_t bits : {16u, 32u}) {
        writeRawPictures(640, 480, bits);
        // One run writes five files, the tool putting each time in place of {ms}. The shell leaves
        // the braces alone because there is no comma between them.
        const Outcome outcome =
            run("render flip_black --from " + path("from.raw") + " --to " + path("to.raw") + " --size 640x480 --bpp " +
                std::to_string(bits) + " --param1 1000 --param2 0 --at 100,400,500,600,1000 --out " +
                path("frame_{ms}.raw"));
        // A fatal check, since the loads below need the files of a successful run.
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        // Ranges include both ends. At 400 the columns 253 to 508 are not fully black, 256 of
        // them; at 500 only column 320 is left; at 600 it is 256 again, from 132 to 387. At 1000,
        // the full duration, no black column may remain.
        const std::vector<std::pair<uint32_t, std::vector<std::pair<uint32_t, uint32_t>>>> expected = {
            {100, {{0, 55}}},
            {400, {{0, 252}, {509, 639}}},
            {500, {{0, 319}, {321, 639}}},
            {600, {{0, 131}, {388, 639}}},
            {1000, {}}};
        for (const auto& [ms, ranges] : expected) {
            MemorySurface work(640, 480, bits);
            loadSurface(path("frame_" + std::to_string(ms) + ".raw"), work);
            std::vector<uint32_t> columns;
            for (const auto& [first, last] : ranges)
                for (uint32_t x = first; x <= last; ++x) columns.push_back(x);
            EXPECT_EQ(fullyBlackColumns(work), columns) << bits << " bits at " << ms;
        }
    }
}

// A row has 7 pixels of 2 bytes, 14 bytes in all, in a pitch of 20, which leaves 6 bytes of
// padding per row. The tool must carry these through unchanged.
TEST_F(SegueCommand, FinalCopyAndPaddedPitchKeepTheWorkMemoryExact) {
    MemorySurface from(7, 5, 16, 20), to(7, 5, 16, 20), work(7, 5, 16, 20);
    // The pictures use separate ranges, 100 to 146 and 900 to 946, so a pixel's value tells which
    // of them it came from.
    testing::paint(from, [](uint32_t x, uint32_t y) { return 100 + x + 10 * y; });
    testing::paint(to, [](uint32_t x, uint32_t y) { return 900 + x + 10 * y; });
    // The mark goes into the work surface alone, so finding 0x5A in the output shows that the
    // padding came from the --work file and not from either picture.
    testing::paintPadding(work, 0x5A);
    writeBytes("from.raw", from.memory());
    writeBytes("to.raw", to.memory());
    writeBytes("work.raw", work.memory());
    const std::string common = "render flip_white --from " + path("from.raw") + " --to " + path("to.raw") + " --work " +
                               path("work.raw") + " --size 7x5 --bpp 16 --pitch 20 --param1 100 --param2 0";
    ASSERT_EQ(run(common + " --at 0 --out " + path("first.raw")).exitCode, 0);
    // The last time is 90 of a duration of 100, so the transition is not over. It is --final that
    // must make the result equal to the incoming picture.
    ASSERT_EQ(run(common + " --at 10,90 --final --out " + path("final.raw")).exitCode, 0);
    MemorySurface first(7, 5, 16, 20), last(7, 5, 16, 20);
    loadSurface(path("first.raw"), first);
    loadSurface(path("final.raw"), last);
    EXPECT_TRUE(testing::samePixels(first, from));
    EXPECT_TRUE(testing::paddingIntact(first, 0x5A));
    EXPECT_TRUE(testing::samePixels(last, to));
}

// With a duration of 0 neither time asked for, 0 or 5, may change a pixel. No --work is given, so
// the file written must equal the outgoing picture byte for byte.
TEST_F(SegueCommand, DurationZeroDrawsNoFrame) {
    writeRawPictures(7, 5, 32);
    ASSERT_EQ(run("render flip_black --from " + path("from.raw") + " --to " + path("to.raw") +
                  " --size 7x5 --bpp 32 --param1 0 --param2 0 --at 0,5 --out " + path("out.raw"))
                  .exitCode,
              0);
    EXPECT_EQ(readFileBytes(path("out.raw")), readFileBytes(path("from.raw")));
}

// A frame on its own is what every millisecond's frame up to it leaves, drawn in order.
TEST_F(SegueCommand, AloneDrawsWhatEveryMillisecondInOrderLeaves) {
    // Checks the times 120 and 390 against complete runs from 0, and then the end of the
    // transition against the incoming picture.
    writeRawPictures(7, 5, 16);
    const std::string common =
        "render clock --from " + path("from.raw") + " --to " + path("to.raw") + " --size 7x5 --bpp 16 --duration 400";
    // The list goes backwards and repeats 390, which --alone must accept; without it, a time lower
    // than the one before is refused, as a row of the bad usage table shows. 400 is the duration
    // itself.
    const Outcome alone = run(common + " --alone --at 390,120,390,400 --out " + path("alone_{ms}.raw"));
    ASSERT_EQ(alone.exitCode, 0) << alone.errors;
    for (const uint32_t time : {120u, 390u}) {
        std::string everyMs;
        // Builds "0,1,2" and so on up to and including the time, so for 120 the tool draws 121
        // frames.
        for (uint32_t ms = 0; ms <= time; ++ms) everyMs += (ms == 0 ? "" : ",") + std::to_string(ms);
        const std::string inOrder = path("in_order_" + std::to_string(time) + ".raw");
        // The output name has no {ms}, so the frames share one file and the last one is what
        // remains to compare.
        ASSERT_EQ(run(common + " --at " + everyMs + " --out " + inOrder).exitCode, 0);
        EXPECT_EQ(readFileBytes(path("alone_" + std::to_string(time) + ".raw")), readFileBytes(inOrder)) << time;
    }
    MemorySurface end(7, 5, 16), to(7, 5, 16);
    loadSurface(path("alone_400.raw"), end);
    loadSurface(path("to.raw"), to);
    EXPECT_TRUE(testing::samePixels(end, to)) << "at the end: the incoming picture";
}

// Named parameters ask for what the packed ones do: the same frames, byte for byte.
TEST_F(SegueCommand, NamedParametersDrawWhatPackedOnesDo) {
    // Each pair is rendered twice with the same pictures and times, and the two output files must
    // be identical.
    writeRawPictures(9, 7, 16);
    struct Pair {
        const char* named;
        const char* packed;
    };
    // In the last two rows the packed form carries a second parameter of 99 that has no named
    // counterpart. The frames must match all the same, so for these effects that value must make
    // no difference.
    const Pair pairs[] = {
        {"flip_white --duration 700 --distance 40", "flip_white --param1 700 --param2 40"},
        {"ripple --rect 1,0,8,6 --no-keep-expanding", "ripple --param1 1000 --param2 8006"},
        {"split --duration 500 --slope 300", "split --param1 500 --param2 300"},
        {"crossfade --duration 700", "crossfade --param1 700 --param2 99"},
        {"fade_black --duration 700", "fade_black --param1 700 --param2 99"},
    };
    // --out comes last and ends in a blank, so that each run can append its own file name. The
    // time 2500 lies well past the durations of 500 and 700 named in the table.
    const std::string common =
        " --from " + path("from.raw") + " --to " + path("to.raw") + " --size 9x7 --bpp 16 --at 100,250,2500 --out ";
    for (const Pair& pair : pairs) {
        SCOPED_TRACE(pair.named);
        const Outcome named = run(std::string("render ") + pair.named + common + path("named.raw"));
        ASSERT_EQ(named.exitCode, 0) << named.errors;
        // An exact match: three times were drawn into one file, and its path must be printed once,
        // with nothing else on standard output.
        EXPECT_EQ(named.output, path("named.raw") + "\n") << "render names the file it wrote";
        ASSERT_EQ(run(std::string("render ") + pair.packed + common + path("packed.raw")).exitCode, 0);
        EXPECT_EQ(readFileBytes(path("named.raw")), readFileBytes(path("packed.raw")));
    }
}

// Names, curves and version are looked up in the library at run time, so an effect or curve added
// there must show up in the tool's text without a change to this test.
TEST_F(SegueCommand, EffectsAndVersionPrintFromTheLibrary) {
    const Outcome effects = run("effects");
    ASSERT_EQ(effects.exitCode, 0) << effects.errors;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const std::string name = segue_effect_describe(static_cast<segue_effect>(e))->name;
        EXPECT_NE(effects.output.find(name + ":"), std::string::npos) << name;
    }
    for (const char* expected : {"--duration", "--distance", "--rect", "--slope", "5 to 2000"}) {
        EXPECT_NE(effects.output.find(expected), std::string::npos) << expected;
    }
    for (size_t i = 0; i < segue_easing_count(); ++i) {
        // The first curve has to follow the heading directly and the others a comma. This makes
        // sure the name is found in the list of curves and not somewhere else in the text.
        EXPECT_NE(effects.output.find(std::string(i == 0 ? "Timing curves (--easing): " : ", ") + segue_easing_name(i)),
                  std::string::npos)
            << segue_easing_name(i);
    }
    EXPECT_NE(effects.output.find("cubic-bezier(x1, y1, x2, y2) or steps(n[, position])"), std::string::npos);
    const Outcome version = run("--version");
    EXPECT_EQ(version.exitCode, 0);
    EXPECT_EQ(version.output, std::string("segue ") + segue_version() + "\n");
    const Outcome help = run("preview --help");
    EXPECT_NE(help.output.find("--keep-expanding"), std::string::npos) << help.output;
}

TEST_F(SegueCommand, PicturesConvertIntoEitherPixelFormat) {
    // Writes outgoing.png and incoming.png into the folder, where the renders below pick them up.
    ASSERT_EQ(run("pictures --size 64x48 --out " + path("")).exitCode, 0);
    for (const std::string bits : {"16", "32"}) {
        const Outcome outcome = run("render flip_black --from " + path("outgoing.png") + " --to " +
                                    path("incoming.png") + " --size 64x48 --bpp " + bits +
                                    " --param1 1000 --param2 0 --at 0 --out " + path("start" + bits + ".png"));
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        const Picture start = readPicture(path("start" + bits + ".png"));
        const Picture outgoing = readPicture(path("outgoing.png"));
        ASSERT_EQ(start.width, 64u);
        // At time 0 the frame is the outgoing picture. Only 32 bits can give back its 8 bits per
        // channel exactly; 16 bits per pixel have to drop some, so there the run and the width are
        // checked, not the colours.
        if (bits == "32") {
            EXPECT_EQ(start.rgb, outgoing.rgb);
        }
    }
}

// Does not use run(): the listing goes to a file of its own, and what the tool writes to standard
// error stays visible in the test's own output.
TEST_F(SegueCommand, BenchTimesEveryTransitionAndCallsEveryPlugin) {
    const std::string out = path("bench.txt");
    const std::string command = std::string(SEGUE_PATH) + " bench --size 24x16 --bpp 16 --duration 20 >" + out;
    // The raw status is 0 only for a normal exit with code 0, so it needs no unpacking here.
    ASSERT_EQ(std::system(command.c_str()), 0);
    std::ifstream in(out);
    std::vector<std::string> firstWords;
    // Keeps the text before the first blank. For a line without one, find gives npos and substr
    // keeps the whole line.
    for (std::string line; std::getline(in, line);) firstWords.push_back(line.substr(0, line.find(' ')));
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const std::string name = segue_effect_describe(static_cast<segue_effect>(e))->name;
        EXPECT_NE(std::find(firstWords.begin(), firstWords.end(), name), firstWords.end()) << name;
    }
}

// The library's frames on two threads: the same cases, timed.
TEST_F(SegueCommand, BenchDrawsOnTheThreadsAskedFor) {
    // The thread count has to appear in the listing, which shows that --threads reached the
    // benchmark; finding clock shows that effects were still timed.
    const Outcome outcome = run("bench --size 24x16 --bpp 32 --duration 20 --threads 2");
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_NE(outcome.output.find("frames on 2 threads"), std::string::npos) << outcome.output;
    EXPECT_NE(outcome.output.find("clock"), std::string::npos) << outcome.output;
}

// A JPEG turned a quarter clockwise by its Exif orientation: --size is its upright size,
// and the frame shows it upright.
TEST_F(SegueCommand, RenderTakesAPhotoUpright) {
    // The stored picture is 64x32 with red, green over blue, white. Upright it is 32x64, and four
    // solid quarters make a wrong turn or a mirrored picture easy to tell from the right one.
    testing::JpegLayout layout;
    layout.exif = testing::exifWithOrientation(6, EXIF_BYTE_ORDER_INTEL);
    writeBytes("photo.jpg",
               testing::encodeJpeg(testing::quadrants(64, 32, 3,
                                                      {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}}),
                                   64, 32, layout));
    const std::string common = "render flip_black --from " + path("photo.jpg") + " --to " + path("photo.jpg") +
                               " --bpp 32 --param1 1000 --param2 0 --at 0 --out " + path("out.png");
    // Asking for the stored size must fail, and the message must give the upright size, so the
    // user learns which --size to pass.
    const Outcome stored = run(common + " --size 64x32");
    EXPECT_EQ(stored.exitCode, 2);
    EXPECT_NE(stored.errors.find("the picture is 32x64"), std::string::npos) << stored.errors;
    const Outcome upright = run(common + " --size 32x64");
    ASSERT_EQ(upright.exitCode, 0) << upright.errors;
    const Picture frame = readPicture(path("out.png"));
    ASSERT_EQ(frame.width, 32u);
    // Blue, red / white, green: the stored left column is the top row.
    const std::vector<std::vector<int>> shown = {{0, 0, 255}, {255, 0, 0}, {255, 255, 255}, {0, 255, 0}};
    for (size_t q = 0; q < 4; ++q) {
        // Samples the middle of each quarter, which is 16 wide and 32 high: x is 8 or 24, y is 16
        // or 48. For q = 1 that is (24, 16), pixel 16 * 32 + 24 = 536. The middle is away from the
        // edges, where JPEG blends neighbouring colours, and the tolerance of 8 allows for its
        // losses.
        const size_t x = q % 2 == 0 ? 8 : 24;
        const size_t y = q < 2 ? 16 : 48;
        for (size_t c = 0; c < 3; ++c) EXPECT_NEAR(frame.rgb[(y * 32 + x) * 3 + c], shown[q][c], 8) << q;
    }
}

// segue help is --help, a command alone its --help, and the help reads plainly.
TEST_F(SegueCommand, HelpComesHoweverAskedFor) {
    // This text is the yardstick for the next two runs, which must give it again.
    const Outcome help = run("--help");
    ASSERT_EQ(help.exitCode, 0);
    EXPECT_EQ(run("help").output, help.output);
    // The same text must now come on standard error, with exit code 2, so a script can tell a call
    // without arguments from a request for help.
    const Outcome nothing = run("");
    EXPECT_EQ(nothing.exitCode, 2) << "nothing to do is bad usage";
    EXPECT_EQ(nothing.errors, help.output);
    // These commands need arguments. Run without them, each must print its own help, not the
    // general one, on standard error. The effects command needs none and is run at the end
    // instead.
    for (const std::string command : {"render", "pictures", "preview", "play", "slideshow", "join"}) {
        SCOPED_TRACE(command);
        const Outcome own = run(command + " --help");
        ASSERT_EQ(own.exitCode, 0);
        EXPECT_NE(own.output.find("Usage:"), std::string::npos);
        EXPECT_EQ(run("help " + command).output, own.output);
        const Outcome alone = run(command);
        EXPECT_EQ(alone.exitCode, 2);
        EXPECT_EQ(alone.errors, own.output);
    }
    const std::string slideshow = run("slideshow --help").output;
    // The limits and defaults a user needs must be readable in the help itself.
    for (const char* expected : {"--keep-expanding / --no-keep-expanding", "(default: keep expanding)", "60000",
                                 "268435456 pixels", "1 to 120", "0 to 3600"}) {
        EXPECT_NE(slideshow.find(expected), std::string::npos) << expected;
    }
    EXPECT_EQ(slideshow.find("{false}"), std::string::npos);
    EXPECT_EQ(run("preview --help").output.find("{false}"), std::string::npos);
    EXPECT_EQ(run("effects").exitCode, 0) << "a command that needs nothing runs";
}

// The options a text names: each --word in it, once, in order of name.
std::vector<std::string> optionsNamed(const std::string& text) {
    // Works on plain help text: "--keep-expanding / --no-keep-expanding" gives both names, and
    // punctuation or a blank after a name ends it.
    std::vector<std::string> options;
    for (size_t at = text.find("--"); at != std::string::npos; at = text.find("--", at + 2)) {
        size_t end = at + 2;
        // Two dashes with no lower case letter after them, as in a ruled line, are no option. The
        // cast is needed because islower is undefined for a negative char, which bytes beyond
        // ASCII can be.
        if (end >= text.size() || !std::islower(static_cast<unsigned char>(text[end]))) continue;
        while (end < text.size() && (std::isalnum(static_cast<unsigned char>(text[end])) || text[end] == '-')) ++end;
        options.push_back(text.substr(at, end - at));
    }
    // unique drops only equal neighbours, so the names must be sorted first.
    std::sort(options.begin(), options.end());
    options.erase(std::unique(options.begin(), options.end()), options.end());
    return options;
}

// Each command's help names only options that command takes, its footer included: each
// one given alone is missing a value or an argument, never unknown.
TEST_F(SegueCommand, EveryOptionAHelpNamesIsTakenByItsCommand) {
    for (const std::string command : {"render", "pictures", "preview", "play", "bench", "slideshow", "join"}) {
        const std::vector<std::string> options = optionsNamed(run(command + " --help").output);
        // Without this check a command whose help came out empty would pass, as the loop would
        // have nothing to try.
        EXPECT_GT(options.size(), 2u) << command;
        for (const std::string& option : options) {
            SCOPED_TRACE(command + " " + option);
            // The option stands alone, so the run may well fail for want of a value. The exit code
            // is therefore not looked at, only whether the option was called unexpected.
            const Outcome outcome = run(command + " " + option);
            EXPECT_EQ(outcome.errors.find("not expected"), std::string::npos) << outcome.errors;
        }
    }
    // The packed parameters are named where they are taken.
    EXPECT_NE(run("render --help").output.find("--param1"), std::string::npos);
    EXPECT_EQ(run("slideshow --help").output.find("--param1"), std::string::npos);
}

// The times of a transition of duration D that its curves are checked at: its start, its
// quarters, its last millisecond, its end and past it.
std::vector<uint32_t> timesAcross(uint32_t duration) {
    // The duration must be at least 1, because duration - 1 wraps around at 0. A duration of 1000
    // gives 0, 1, 250, 333, 500, 750, 999, 1000 and 1037.
    std::vector<uint32_t> times;
    for (const uint64_t t :
         {uint64_t{0}, uint64_t{1}, uint64_t{duration} / 4, uint64_t{duration} / 3, uint64_t{duration} / 2,
          uint64_t{duration} * 3 / 4, uint64_t{duration} - 1, uint64_t{duration}, uint64_t{duration} + 37}) {
        // Keeps the list strictly rising, as short durations make values repeat or fall back: for
        // 2 the candidates 0, 1, 0, 0, 1, 1, 1, 2, 39 become 0, 1, 2, 39. Drawing in order needs
        // rising times, and file names made from the time must not repeat. The sums are done in 64
        // bits so that three times the duration can't overflow.
        if (times.empty() || t > times.back()) times.push_back(static_cast<uint32_t>(t));
    }
    return times;
}

// Writes the times as --at takes them, for example 0,1,250.
std::string joined(const std::vector<uint32_t>& times) {
    std::string text;
    for (const uint32_t t : times) text += (text.empty() ? "" : ",") + std::to_string(t);
    return text;
}

// A curve only chooses which of the transition's own frames a time shows: the eased frame
// at t is, byte for byte, the linear frame at e(t), on its own and in order (where e may
// repeat a time), for every effect.
TEST_F(SegueCommand, EasedFramesAreTheLinearFramesAtTheEasedTimes) {
    // For each effect and curve, the library is asked for e(t) at a set of times; the tool then
    // draws with the curve at t and without it at e(t), and the files must agree.
    writeRawPictures(7, 5, 16);
    const char* const curves[] = {"ease-in-out", "steps(3, jump-both)", "cubic-bezier(0.1, 0.7, 1, 0.1)", "step-end"};
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const std::string name = segue_effect_describe(effect)->name;
        segue_params params;
        // The tool is given no parameters below, so the library's defaults supply the duration
        // from which the times are worked out. The size must be that of the render, 7x5.
        ASSERT_EQ(segue_params_default(effect, 7, 5, &params), SEGUE_OK);
        uint32_t duration = 0;
        ASSERT_EQ(segue_params_duration(&params, &duration), SEGUE_OK);
        const std::vector<uint32_t> times = timesAcross(duration);
        const std::string common =
            "render " + name + " --from " + path("from.raw") + " --to " + path("to.raw") + " --size 7x5 --bpp 16";
        for (const char* curve : curves) {
            SCOPED_TRACE(name + " " + curve);
            std::vector<uint32_t> eased;
            for (const uint32_t t : times) {
                uint32_t at = 0;
                ASSERT_EQ(segue_easing_time(curve, duration, t, &at), SEGUE_OK);
                eased.push_back(at);
            }
            // Single quotes keep the shell from reading the parentheses and blanks of a curve.
            const std::string quoted = std::string(" --easing '") + curve + "'";
            // On its own: one linear run at the eased times, each file named by its time.
            for (const uint32_t t : eased) fs::remove(path("linear_" + std::to_string(t) + ".raw"));
            // The linear files at these times have just been removed. Two curves can share an
            // eased time, and a file left by the curve before could otherwise stand in for one
            // this run failed to write.
            Outcome outcome =
                run(common + " --alone" + quoted + " --at " + joined(times) + " --out " + path("alone_{ms}.raw"));
            ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
            // The eased list may hold the same time more than once, which --alone accepts; the
            // repeats share one file.
            outcome = run(common + " --alone --at " + joined(eased) + " --out " + path("linear_{ms}.raw"));
            ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
            for (size_t i = 0; i < times.size(); ++i) {
                const std::vector<uint8_t> shown = readFileBytes(path("alone_" + std::to_string(times[i]) + ".raw"));
                // Two files that can't be read might compare equal, so the content must first be
                // shown to exist.
                EXPECT_FALSE(shown.empty());
                EXPECT_EQ(shown, readFileBytes(path("linear_" + std::to_string(eased[i]) + ".raw")))
                    << "alone at t " << times[i] << ", e(t) " << eased[i];
            }
            // In order, where each frame builds on the ones before (and e may repeat a time):
            // the eased frame at t_i is the last of the linear frames at e(t_0), ..., e(t_i).
            outcome = run(common + quoted + " --at " + joined(times) + " --out " + path("in_order_{ms}.raw"));
            ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
            for (size_t i = 0; i < times.size(); ++i) {
                // The + 1 takes in e(t_i) itself, as the end of the range is exclusive: i = 0
                // gives one time, i = 2 gives three.
                const std::vector<uint32_t> linearTimes(eased.begin(), eased.begin() + static_cast<long>(i) + 1);
                // A new process starts from the outgoing picture each time, so the frame depends
                // on this list alone. All its frames go to one file, which ends up holding the
                // last.
                outcome = run(common + " --at " + joined(linearTimes) + " --out " + path("linear.raw"));
                ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
                EXPECT_EQ(readFileBytes(path("in_order_" + std::to_string(times[i]) + ".raw")),
                          readFileBytes(path("linear.raw")))
                    << "in order at t " << times[i] << ", e(t) " << eased[i];
            }
        }
        // With no curve, linear and the curve "linear" are the same frames.
        ASSERT_EQ(run(common + " --at " + joined(times) + " --out " + path("none.raw")).exitCode, 0);
        ASSERT_EQ(run(common + " --easing linear --at " + joined(times) + " --out " + path("named.raw")).exitCode, 0);
        EXPECT_EQ(readFileBytes(path("none.raw")), readFileBytes(path("named.raw"))) << name;
    }
}

// A curve the library refuses is refused by every command that draws, before any work:
// exit code 2 and one line naming the library's reason, nothing written.
TEST_F(SegueCommand, EveryCommandRefusesACurveTheLibraryRefuses) {
    // Every command is tried with every bad curve. The inputs are valid, so the curve is the one
    // thing that can be refused.
    writeRawPictures(16, 8, 32);
    ASSERT_EQ(run("pictures --size 16x8 --out " + path("")).exitCode, 0);
    const std::string pictures = " --from " + path("outgoing.png") + " --to " + path("incoming.png");
    // All paths to write to lie in or at "out", which the test itself does not create. Checking
    // that it is absent afterwards thus covers folders made on the way as well as files.
    const std::string commands[] = {
        "render clock --from " + path("from.raw") + " --to " + path("to.raw") +
            " --size 16x8 --bpp 32 --at 1,2 --out " + path("out/frame.raw"),
        "render split --alone --from " + path("from.raw") + " --to " + path("to.raw") +
            " --size 16x8 --bpp 32 --at 1 --out " + path("out/frame.raw"),
        "preview clock --size 16x8 --out " + path("out"),
        "play clock" + pictures,
        "slideshow " + path("outgoing.png") + " " + path("incoming.png") + " --size 16x8 --out " +
            path("out/show.webp"),
    };
    struct Refused {
        const char* curve;
        const char* problem;  // a piece of the library's reason
    };
    // The rows cover control points out of range, step counts that are too small, an unknown name
    // and text that breaks off. One step with jump-none is refused because n steps then make n - 1
    // jumps, which leaves none.
    const Refused refused[] = {
        {"cubic-bezier(1.2,0,0,1)", "x1 and x2 must lie from 0 to 1"},
        {"cubic-bezier(0,-0.2,1,1)", "y1 below 0"},
        {"steps(0)", "at least 1"},
        {"steps(1, jump-none)", "jump-none needs at least 2 steps"},
        {"ease-sideways", "not a timing curve"},
        {"cubic-bezier(0.42, 0, 0.58, 1", "then )"},
        {"steps(4, jump-start", "then )"},
    };
    for (const Refused& bad : refused) {
        // The library's verdict comes first: null would mean it accepts the curve. Its full reason
        // is then what the tool has to repeat, so the two can't drift apart in wording.
        const char* problem = segue_easing_problem(bad.curve);
        ASSERT_NE(problem, nullptr) << bad.curve;
        EXPECT_NE(std::string(problem).find(bad.problem), std::string::npos) << problem;
        for (const std::string& command : commands) {
            SCOPED_TRACE(command + " --easing " + bad.curve);
            const Outcome outcome = run(command + " --easing '" + bad.curve + "'");
            EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
            EXPECT_NE(outcome.errors.find(std::string("--easing: ") + bad.curve + ": " + problem), std::string::npos)
                << outcome.errors;
            // One newline means one line: the usage text must not follow the reason.
            EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
            EXPECT_FALSE(fs::exists(path("out"))) << "nothing written";
        }
    }
}

// A name a few edits from one of the names is taken for that one mistyped; one further
// off for none.
TEST(NearestName, IsTheNameAFewEditsAwayOrNone) {
    // An empty result means that no name is near enough to suggest.
    const std::vector<std::string> effects = effectNames();
    std::vector<std::string> curves;
    for (size_t i = 0; i < segue_easing_count(); ++i) curves.emplace_back(segue_easing_name(i));
    // Two letters have changed places, a common slip. In the next case all five letters differ in
    // case, so case can't count as an edit.
    EXPECT_EQ(nearestName("clokc", effects), "clock");
    EXPECT_EQ(nearestName("CLOCK", effects), "clock");
    EXPECT_EQ(nearestName("flipblack", effects), "flip_black");
    EXPECT_EQ(nearestName("flip_whit", effects), "flip_white");
    // fade begins fade_black, but six characters are missing. Sharing a beginning is not enough.
    EXPECT_EQ(nearestName("fade", effects), "");
    EXPECT_EQ(nearestName("", effects), "");
    // Very short words need a tighter limit: turning x into in takes two edits, which replaces the
    // whole word, while ot needs one letter to become out.
    EXPECT_EQ(nearestName("x", {"in", "out"}), "");
    EXPECT_EQ(nearestName("ot", {"in", "out"}), "out");
    EXPECT_EQ(nearestName("ease_in_out", curves), "ease-in-out");
    EXPECT_EQ(nearestName("easeout", curves), "ease-out");
    EXPECT_EQ(nearestName("ease-sideways", curves), "");
    EXPECT_EQ(nearestName("wobbly", curves), "");
}

// One row of the bad usage table: a command line and what its error must say.
struct BadUsage {
    // Serves both as the label in failure messages and, once cleaned up, as the gtest case name,
    // so it must stay unique after its other characters become underscores.
    const char* what;
    std::string arguments;  // FROM, TO and OUT stand for files of the test
    // A piece of text that standard error must contain.
    const char* mentions;
    // gtest finds this through the argument's type. Without it a failing case would be shown as a
    // dump of the struct's bytes.
    friend void PrintTo(const BadUsage& usage, std::ostream* out) { *out << usage.what; }
};

// SegueCommand already derives from testing::Test, so only the parameter interface is added;
// TestWithParam would bring in a second Test base.
class SegueRefuses : public SegueCommand, public ::testing::WithParamInterface<BadUsage> {};

// Replaces the file names of the table by the files of the test.
std::string expand(std::string text, const std::function<std::string(const std::string&)>& path) {
    // Keys are replaced wherever they occur, even inside a longer word: FROM.missing becomes
    // from.png.missing in the folder, a file that does not exist, and OUT.bmp becomes out.png.bmp.
    // No key is part of another, so their order does not matter.
    for (const std::string key :
         {"FROM", "TO", "OUT", "TEXT", "TRUNCATED", "SHORTRAW", "TALLERPNG", "HUGEPNG", "EMPTYJPEG", "CUTJPEG"}) {
        // The search starts again at the front after each replacement, so a path that contains a
        // key would keep this loop going forever. The folder name includes the case name, so a
        // row's label must not contain one of these words in capitals.
        for (size_t at = text.find(key); at != std::string::npos; at = text.find(key)) {
            // The last branch catches every key not named above it, at present SHORTRAW. A new key
            // needs its own branch, or it becomes short.raw.
            const std::string file = key == "FROM"        ? "from.png"
                                     : key == "TO"        ? "to.png"
                                     : key == "OUT"       ? "out.png"
                                     : key == "TEXT"      ? "notes.txt"
                                     : key == "TRUNCATED" ? "truncated.png"
                                     : key == "TALLERPNG" ? "taller.png"
                                     : key == "HUGEPNG"   ? "huge.png"
                                     : key == "EMPTYJPEG" ? "empty.jpg"
                                     : key == "CUTJPEG"   ? "cut.jpg"
                                                          : "short.raw";
            text.replace(at, key.size(), path(file));
        }
    }
    return text;
}

// The PNG with other dimensions in its header, and the header's checksum made to match,
// so that only the pixel data contradicts it.
std::vector<uint8_t> withHeaderSize(std::vector<uint8_t> png, uint32_t width, uint32_t height) {
    // PNG stores numbers with the highest byte first, so 100000, which is 0x000186A0, is written
    // as 00 01 86 A0.
    const auto put = [&png](size_t at, uint32_t value) {
        for (size_t i = 0; i < 4; ++i) png[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
    };
    // The 8-byte signature, the 4-byte chunk length and the type IHDR come first, which puts the
    // width at byte 16 and the height at byte 20.
    put(16, width);
    put(20, height);
    // This must come last, as the checksum covers the width and height just written. With the old
    // one a reader could refuse the file for its checksum and not get as far as the size.
    put(29, static_cast<uint32_t>(crc32(0, png.data() + 12, 17)));  // over "IHDR" and its 13 bytes
    return png;
}

// A JPEG whose frame header gives 0 x 0 pixels.
const std::vector<uint8_t> kEmptyJpeg = {0xFF, 0xD8, 0xFF, 0xC0, 0, 11, 8, 0, 0, 0, 0, 1, 1, 0x11, 0, 0xFF, 0xD9};

TEST_P(SegueRefuses, ExitsWithTwoAndOneLineAndWritesNothing) {
    // Creates every input file a row may name, whether or not this row uses it, so that the rows
    // need no setup of their own.
    ASSERT_EQ(run("pictures --size 16x8 --out " + path("")).exitCode, 0);
    fs::rename(path("outgoing.png"), path("from.png"));
    fs::rename(path("incoming.png"), path("to.png"));
    const std::vector<uint8_t> png = readFileBytes(path("from.png"));
    writeBytes("truncated.png", std::vector<uint8_t>(png.begin(), png.begin() + static_cast<long>(png.size() / 2)));
    writeBytes("notes.txt", {'h', 'e', 'l', 'l', 'o', '\n'});
    // One byte less than the 16 * 8 * 4 = 512 of a full 32-bit surface; the matching row expects
    // the error to name 511 bytes.
    writeBytes("short.raw", std::vector<uint8_t>(16 * 8 * 4 - 1));
    // The header promises 9 rows while the pixel data still holds 8.
    writeBytes("taller.png", withHeaderSize(png, 16, 9));
    // That would be 10000000000 pixels, which must be refused on the header's word and not after
    // trying to make room for them.
    writeBytes("huge.png", withHeaderSize(png, 100000, 100000));
    writeBytes("empty.jpg", kEmptyJpeg);
    const std::vector<uint8_t> jpeg = testing::encodeJpeg(readPicture(path("from.png")).rgb, 16, 8, {});
    // Two thirds of the file keep its beginning, so it is recognized as a JPEG and fails for its
    // missing data.
    writeBytes("cut.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + static_cast<long>(jpeg.size() * 2 / 3)));
    const Outcome outcome = run(expand(GetParam().arguments, [this](const std::string& f) { return path(f); }));
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_NE(outcome.errors.find(GetParam().mentions), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    // The folder held no out.png before the run, so finding one would mean the tool wrote output
    // despite the error.
    EXPECT_FALSE(fs::exists(path("out.png")));
}

// Valid settings that a row appends so that its own mistake is the one reported. It starts with a
// blank and contains OUT, so it has to be joined to the row before the placeholders are replaced.
const std::string kGood = " --size 16x8 --bpp 32 --param1 1000 --param2 0 --at 100 --out OUT";

// Many rows sit right at a limit. A row of 16 pixels at 32 bits takes 64 bytes, so a pitch of 60
// is too small; at 16 bits it takes 32, so 34 is long enough but no multiple of 4. 4294967296 is
// one more than 32 bits hold, 257 threads one more than the 256 allowed, and slope 4 one below the
// lowest, 5. A new row should hold one mistake and otherwise valid arguments, or its error may be
// about something else.
INSTANTIATE_TEST_SUITE_P(
    BadInput, SegueRefuses,
    ::testing::Values(
        BadUsage{"unknown effect", "render fade --from FROM --to TO" + kGood, "fade"},
        BadUsage{"misspelt effect", "render clokc --from FROM --to TO" + kGood, "'clokc'; did you mean clock?"},
        BadUsage{"misspelt curve", "render clock --from FROM --to TO --easing ease_in_out" + kGood,
                 "--easing: ease_in_out: text after the timing curve; did you mean ease-in-out?"},
        BadUsage{"misspelt curve in preview", "preview clock --easing easeout --out OUT", "did you mean ease-out?"},
        BadUsage{"picture of the wrong size",
                 "render flip_black --from FROM --to TO --size 16x9 --bpp 32 --param1 1000 --param2 0 --at 1 --out OUT",
                 "16x9"},
        BadUsage{"truncated PNG", "render flip_black --from TRUNCATED --to TO" + kGood, "truncated.png"},
        BadUsage{"PNG whose header claims more rows", "render flip_black --from TALLERPNG --to TO" + kGood,
                 "broken PNG"},
        BadUsage{"PNG whose header claims 100000x100000", "render flip_black --from HUGEPNG --to TO" + kGood,
                 "too large"},
        BadUsage{"JPEG of 0x0", "render flip_black --from EMPTYJPEG --to TO" + kGood, "Empty JPEG"},
        BadUsage{"text file as picture", "render flip_black --from TEXT --to TO" + kGood,
                 "not a PNG, JPEG, WebP or TIFF"},
        BadUsage{"JPEG cut short", "render flip_black --from FROM --to CUTJPEG" + kGood, "the JPEG data ends early"},
        BadUsage{"rectangle empty",
                 "render ripple --from FROM --to TO --size 16x8 --bpp 32 --rect 10,10,5,5 --at 1 --out OUT",
                 "--rect 10,10,5,5: the rectangle is empty or inverted"},
        BadUsage{"rectangle of no width",
                 "render ripple --from FROM --to TO --size 16x8 --bpp 32 --rect 4,0,4,8 --at 1 --out OUT",
                 "the rectangle is empty"},
        BadUsage{"fractional time", "render clock --from FROM --to TO --size 16x8 --bpp 32 --at 1.5 --out OUT",
                 "--at: must be a whole number"},
        BadUsage{"help of no command", "help fade", "help fade: no such command"},
        BadUsage{"missing picture", "render flip_black --from FROM.missing --to TO" + kGood, "missing"},
        BadUsage{"raw of the wrong length", "render flip_black --from SHORTRAW --to TO" + kGood, "511 bytes"},
        BadUsage{"pitch below the row",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 32 --pitch 60 --param1 1 --param2 0 --at 1 "
                 "--out OUT",
                 "--pitch"},
        BadUsage{"bit count 24",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 24 --param1 1 --param2 0 --at 1 --out OUT",
                 "--bpp"},
        BadUsage{"size 0x0",
                 "render flip_black --from FROM --to TO --size 0x0 --bpp 32 --param1 1 --param2 0 --at 1 --out OUT",
                 "--size"},
        BadUsage{"negative param1",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 32 --param1 -1 --param2 0 --at 1 --out OUT",
                 "param1"},
        BadUsage{"param1 past 32 bits",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 32 --param1 4294967296 --param2 0 --at 1 "
                 "--out OUT",
                 "param1"},
        BadUsage{"unknown flag", "render flip_black --from FROM --to TO --sparkle" + kGood, "sparkle"},
        BadUsage{
            "output of another kind",
            "render flip_black --from FROM --to TO --size 16x8 --bpp 32 --param1 1 --param2 0 --at 1 --out OUT.bmp",
            ".png or .raw"},
        BadUsage{"bench at bit count 24", "bench --size 16x8 --bpp 24", "--bpp"},
        BadUsage{"bench of no duration", "bench --size 16x8 --duration 0", "--duration"},
        BadUsage{"no threads", "bench --size 16x8 --threads 0", "--threads: must be a whole number from 1 to 256"},
        BadUsage{"threads not a number", "play clock --from FROM --to TO --threads x", "--threads"},
        BadUsage{"more threads than the library takes", "slideshow FROM TO --out OUT.mp4 --threads 257", "--threads"},
        BadUsage{"frames out of order", "render clock --from FROM --to TO --size 16x8 --bpp 32 --at 400,300 --out OUT",
                 "300 after 400"},
        BadUsage{"named and packed parameters together",
                 "render clock --from FROM --to TO --size 16x8 --bpp 32 --duration 900 --param1 900 --at 1 --out OUT",
                 "not both"},
        BadUsage{"a parameter the effect does not take",
                 "render clock --from FROM --to TO --size 16x8 --bpp 32 --slope 50 --at 1 --out OUT", "--slope"},
        BadUsage{"slope out of range",
                 "render split --from FROM --to TO --size 16x8 --bpp 32 --slope 4 --at 1 --out OUT", "5 to 2000"},
        BadUsage{"rectangle of three sides",
                 "render ripple --from FROM --to TO --size 16x8 --bpp 32 --rect 0,0,16 --at 1 --out OUT", "--rect"},
        BadUsage{"work surface with --alone",
                 "render clock --from FROM --to TO --work FROM --size 16x8 --bpp 32 --alone --at 1 --out OUT",
                 "--work"},
        BadUsage{"final copy with --alone",
                 "render clock --from FROM --to TO --size 16x8 --bpp 32 --alone --final --at 1 --out OUT", "--final"},
        BadUsage{"several times alone into one file",
                 "render clock --from FROM --to TO --size 16x8 --bpp 32 --alone --at 5,1 --out OUT", "{ms}"},
        BadUsage{"a curve with a plug-in", "play clock --from FROM --to TO --plugin OUT.so --easing ease",
                 "--easing: not with --plugin"},
        BadUsage{"a curve with a plug-in even if linear",
                 "play clock --from FROM --to TO --plugin OUT.so --easing linear", "--easing: not with --plugin"},
        BadUsage{"a curve that goes back in time",
                 "render clock --from FROM --to TO --size 16x8 --bpp 32 --easing 'cubic-bezier(0.5,2,0.5,0)' --at 1 "
                 "--out OUT",
                 "go back in time"},
        BadUsage{"pitch not a multiple of 4",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 16 --pitch 34 --at 1 --out OUT",
                 "multiple of 4"},
        BadUsage{"unwritable output folder",
                 "render flip_black --from FROM --to TO --size 16x8 --bpp 32 --param1 1 --param2 0 --at 1 --out "
                 "/proc/segue/out.png",
                 "cannot be written"}),
    [](const ::testing::TestParamInfo<BadUsage>& info) {
        // gtest accepts only letters, digits and underscores in a case name, so "size 0x0" becomes
        // size_0x0. The result also ends up in the path of the test's folder, where it needs no
        // quoting for the shell.
        std::string name = info.param.what;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

}  // namespace
}  // namespace segue
