// segue join (segue slideshow with video clips): the clips are made here with FFmpeg's
// libraries, the results read back through libavformat.

#include <gtest/gtest.h>
#include <pty.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#include "platform/memory_surface.h"
#include "support/clips.h"
#include "support/photos.h"
#include "support/segue_runs.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/slideshow/item_list.h"
#include "tools/segue/effects/animation_times.h"
#include "tools/segue/effects/surface_format.h"
#include "tools/segue/media/surface_io.h"

namespace segue {
namespace {

using testing::Rgb;

Picture solidPicture(uint32_t width, uint32_t height, Rgb colour) {
    Picture picture{width, height, {}};
    for (size_t i = 0; i < size_t{width} * height; ++i)
        picture.rgb.insert(picture.rgb.end(), {colour.r, colour.g, colour.b});
    return picture;
}

Rgb pixelOf(const Picture& picture, uint32_t x, uint32_t y) {
    const uint8_t* p = picture.rgb.data() + (size_t{y} * picture.width + x) * 3;
    return {p[0], p[1], p[2]};
}

bool near(const Rgb& a, const Rgb& b, int tolerance) {
    return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance && std::abs(a.b - b.b) <= tolerance;
}

std::string text(const Rgb& c) { return std::to_string(c.r) + "," + std::to_string(c.g) + "," + std::to_string(c.b); }

// Frame i of a clip all one grey, 20 + 20 i, so that a frame read back names itself.
std::function<Picture(int)> numberedGreys(uint32_t width, uint32_t height) {
    return [width, height](int frame) {
        const auto level = static_cast<uint8_t>(20 + 20 * frame);
        return solidPicture(width, height, Rgb{level, level, level});
    };
}

// A picture that moves: diagonal bands shifted by the frame, different in each channel.
std::function<Picture(int)> movingBands(uint32_t width, uint32_t height, int seed) {
    return [width, height, seed](int frame) {
        Picture picture{width, height, std::vector<uint8_t>(size_t{width} * height * 3)};
        for (uint32_t y = 0; y < height; ++y)
            for (uint32_t x = 0; x < width; ++x) {
                uint8_t* p = picture.rgb.data() + (size_t{y} * width + x) * 3;
                p[0] = static_cast<uint8_t>((x + y) * 7 + frame * 13 + seed * 50);
                p[1] = static_cast<uint8_t>(x * 3 - y * 5 + frame * 29);
                p[2] = static_cast<uint8_t>(y * 11 + seed * 90 - frame * 7);
            }
        return picture;
    };
}

class SegueJoin : public SegueSlideshow {
protected:
    std::string clip(const std::string& name, ClipRecipe recipe) const {
        if (!recipe.paint) recipe.paint = movingBands(recipe.width, recipe.height, 1);
        writeClip(path(name), recipe);
        return path(name);
    }
};

ClipRecipe recipeOf(uint32_t width, uint32_t height, int frames, int fps, const char* encoder, AVPixelFormat format) {
    ClipRecipe recipe;
    recipe.width = width;
    recipe.height = height;
    recipe.frames = frames;
    recipe.fps = fps;
    recipe.encoder = encoder;
    recipe.pixelFormat = format;
    return recipe;
}

// ---- Length -----------------------------------------------------------------------

struct LengthCase {
    const char* what;
    ClipRecipe recipe;  // three clips of it, at a size unlike the output's
    const char* extension;
    const char* more;  // further arguments
    int64_t frames;    // of the result
    int fps;           // of the result
    friend void PrintTo(const LengthCase& c, std::ostream* out) { *out << c.what; }
};

class SegueJoinLength : public SegueJoin, public ::testing::WithParamInterface<LengthCase> {};

// Three clips joined by transitions of 200 ms: each plays whole, the transitions overlap
// their ends, and the frame rate is the first clip's unless asked for.
TEST_P(SegueJoinLength, IsTheClipsLessTheTransitionsToTheFrame) {
    const LengthCase& c = GetParam();
    std::string clips;
    for (const char* name : {"a", "b", "c"}) clips += clip(std::string(name) + c.extension, c.recipe) + " ";
    const std::string out = path("out/joined.mp4");
    const Outcome outcome = run("join " + clips + "--size 64x48 --duration 200 --quiet " + c.more + " --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadVideo video = readVideo(out, 0);
    EXPECT_EQ(video.frames, c.frames);
    EXPECT_EQ(video.width, 64);
    EXPECT_EQ(video.height, 48);
    EXPECT_EQ(video.frameRate.num, c.fps * video.frameRate.den);
}

ClipRecipe variableRate() {
    ClipRecipe recipe = recipeOf(48, 64, 7, 30, "ffv1", AV_PIX_FMT_BGR0);
    recipe.timesMs = {0, 30, 100, 110, 250, 400, 450};  // the last lasts 50 ms: 0.5 s in all
    return recipe;
}

// A clip written as a live recording is: no length in its header, measured from its packets.
ClipRecipe unseekable(ClipRecipe recipe) {
    recipe.unseekable = true;
    return recipe;
}

// Frames a clip of 0.5 s (0.48 s at 25 fps) gives, less two transitions of 200 ms: 5
// frames each at 24 and 25 fps, 6 at 30, 12 at 60.
INSTANTIATE_TEST_SUITE_P(
    Rates, SegueJoinLength,
    ::testing::Values(LengthCase{"h264_24fps_mp4", recipeOf(96, 72, 12, 24, "libx264", AV_PIX_FMT_YUV420P), ".mp4", "",
                                 3 * 12 - 2 * 5, 24},
                      LengthCase{"vp9_25fps_webm", recipeOf(40, 30, 12, 25, "libvpx-vp9", AV_PIX_FMT_YUV420P), ".webm",
                                 "", 3 * 12 - 2 * 5, 25},
                      LengthCase{"h264_30fps_mov", recipeOf(32, 64, 15, 30, "libx264", AV_PIX_FMT_YUV420P), ".mov", "",
                                 3 * 15 - 2 * 6, 30},
                      LengthCase{"h264_10bit_60fps_mkv", recipeOf(80, 60, 30, 60, "libx264", AV_PIX_FMT_YUV420P10LE),
                                 ".mkv", "", 3 * 30 - 2 * 12, 60},
                      LengthCase{"h264_30fps_m4v", recipeOf(64, 64, 15, 30, "libx264", AV_PIX_FMT_YUV420P), ".m4v", "",
                                 3 * 15 - 2 * 6, 30},
                      LengthCase{"hevc_30fps_mp4", recipeOf(64, 64, 15, 30, "libx265", AV_PIX_FMT_YUV420P), ".mp4", "",
                                 3 * 15 - 2 * 6, 30},
                      LengthCase{"vp9_webm_without_its_length",
                                 unseekable(recipeOf(40, 30, 12, 25, "libvpx-vp9", AV_PIX_FMT_YUV420P)), ".webm", "",
                                 3 * 12 - 2 * 5, 25},
                      LengthCase{"24fps_at_30fps_asked", recipeOf(96, 72, 12, 24, "libx264", AV_PIX_FMT_YUV420P),
                                 ".mp4", "--fps 30", 3 * 15 - 2 * 6, 30},
                      LengthCase{"variable_rate_at_30fps", variableRate(), ".mkv", "--fps 30", 3 * 15 - 2 * 6, 30}),
    [](const auto& info) { return std::string(info.param.what); });

// A picture lasts its hold and the transitions at its two ends; the clip between two
// pictures plays whole: 15 + 6 + (15 - 12) + 6 + 15 frames at the clip's 30 fps.
TEST_F(SegueJoin, APictureLastsItsHoldAndItsTransitions) {
    writePictures(64, 48);
    const std::string middle = clip("middle.mp4", recipeOf(64, 48, 15, 30, "libx264", AV_PIX_FMT_YUV420P));
    const std::string out = path("out/mixed.mp4");
    const Outcome outcome = run("slideshow " + path("out.png") + " " + middle + " " + path("in.png") +
                                " --size 64x48 --hold 0.5 --duration 200 --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.output,
              out + ": 2 pictures, 1 clip, 1.50 s, 45 frames at 30 fps; the clips have no sound\n" + out + "\n");
    EXPECT_EQ(readVideo(out, 0).frames, 15 + 6 + 3 + 6 + 15);
}

// ---- Frames by presentation time ---------------------------------------------------

struct TimingCase {
    const char* what;
    ClipRecipe recipe;  // painted in numbered greys
    int fps;            // of the result
    int64_t frames;     // of the result
    friend void PrintTo(const TimingCase& c, std::ostream* out) { *out << c.what; }
};

class SegueJoinTiming : public SegueJoin, public ::testing::WithParamInterface<TimingCase> {};

// Each output frame shows the clip's last frame at or before its time.
TEST_P(SegueJoinTiming, EachFrameShowsTheLastClipFrameAtOrBeforeIt) {
    const TimingCase& c = GetParam();
    ClipRecipe recipe = c.recipe;
    recipe.paint = numberedGreys(recipe.width, recipe.height);
    const std::string out = path("out/timed.mkv");
    const Outcome outcome = run("join " + clip("clip.mkv", recipe) + " --size 64x48 --lossless --quiet --fps " +
                                std::to_string(c.fps) + " --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadVideo video = readVideo(out, -1, true);
    ASSERT_EQ(static_cast<int64_t>(video.allFrames.size()), c.frames);
    for (size_t k = 0; k < video.allFrames.size(); ++k) {
        // The frame time k / fps against each clip frame's as Matroska keeps it, in
        // whole ms: t_i <= k / fps.
        int expected = 0;
        for (int i = 0; i < recipe.frames; ++i) {
            const int64_t ms = recipe.timesMs.empty() ? av_rescale(i, 1000, recipe.fps)
                                                      : recipe.timesMs[static_cast<size_t>(i)];
            if (ms * c.fps <= int64_t(k) * 1000) expected = i;
        }
        const auto level = static_cast<uint8_t>(20 + 20 * expected);
        EXPECT_EQ(text(pixelOf(video.allFrames[k], 10, 10)), text(Rgb{level, level, level})) << "frame " << k;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Rates, SegueJoinTiming,
    ::testing::Values(TimingCase{"variable_rate_into_30", variableRate(), 30, 15},
                      TimingCase{"60_into_25", recipeOf(64, 48, 12, 60, "ffv1", AV_PIX_FMT_BGR0), 25, 5},
                      TimingCase{"24_into_30", recipeOf(64, 48, 12, 24, "ffv1", AV_PIX_FMT_BGR0), 30, 15},
                      TimingCase{"25_into_60", recipeOf(64, 48, 10, 25, "ffv1", AV_PIX_FMT_BGR0), 60, 24}),
    [](const auto& info) { return std::string(info.param.what); });

// ---- Frames fitted and converted ----------------------------------------------------

struct RotationCase {
    const char* what;
    double anticlockwise;  // the display matrix's rotation
    const char* size;      // of the result
    // Where the stored top (red) and bottom (blue) halves end up: left, right, top, bottom.
    const char* red;
    const char* blue;
    friend void PrintTo(const RotationCase& c, std::ostream* out) { *out << c.what; }
};

class SegueJoinRotation : public SegueJoin, public ::testing::WithParamInterface<RotationCase> {};

// A clip stored 64x32, red above blue, turned by its display matrix as players and
// ffmpeg turn it (the matrix's rotation is anticlockwise in its own axes, y down).
TEST_P(SegueJoinRotation, TheHalvesEndUpWhereTheDisplayMatrixTurnsThem) {
    const RotationCase& c = GetParam();
    ClipRecipe recipe = recipeOf(64, 32, 5, 10, "libx264", AV_PIX_FMT_YUV420P);
    recipe.rotationAnticlockwise = c.anticlockwise;
    recipe.paint = [](int) {
        Picture picture = solidPicture(64, 32, Rgb{255, 0, 0});
        for (size_t i = picture.rgb.size() / 2; i < picture.rgb.size(); i += 3) {
            picture.rgb[i] = 0;
            picture.rgb[i + 2] = 255;
        }
        return picture;
    };
    const std::string out = path("out/turned.mkv");
    const Outcome outcome =
        run("join " + clip("phone.mp4", recipe) + " --size " + c.size + " --lossless --quiet --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadVideo video = readVideo(out, 0);
    const Picture& frame = video.chosenFrame;
    const auto at = [&frame](const std::string& side) {
        const uint32_t w = frame.width;
        const uint32_t h = frame.height;
        if (side == "left") return pixelOf(frame, w / 4, h / 2);
        if (side == "right") return pixelOf(frame, 3 * w / 4, h / 2);
        if (side == "top") return pixelOf(frame, w / 2, h / 4);
        return pixelOf(frame, w / 2, 3 * h / 4);
    };
    EXPECT_TRUE(near(at(c.red), Rgb{255, 0, 0}, 40)) << c.red << " is " << text(at(c.red));
    EXPECT_TRUE(near(at(c.blue), Rgb{0, 0, 255}, 40)) << c.blue << " is " << text(at(c.blue));
}

INSTANTIATE_TEST_SUITE_P(DisplayMatrix, SegueJoinRotation,
                         ::testing::Values(RotationCase{"none", 0, "64x32", "top", "bottom"},
                                           RotationCase{"matrix_90", 90, "32x64", "right", "left"},
                                           RotationCase{"matrix_minus_90_as_phones_write", -90, "32x64", "left",
                                                        "right"},
                                           RotationCase{"half_turn", 180, "64x32", "bottom", "top"}),
                         [](const auto& info) { return std::string(info.param.what); });

struct FormatCase {
    const char* what;
    ClipRecipe recipe;  // painted all kColour
    const char* extension;
    friend void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.what; }
};

constexpr Rgb kColour{200, 120, 40};

class SegueJoinFormats : public SegueJoin, public ::testing::WithParamInterface<FormatCase> {};

// Every decoder's pixel format comes out as the colour painted, HDR without tone
// mapping: its values as stored, through its own matrix.
TEST_P(SegueJoinFormats, AreConvertedToTheColourPainted) {
    ClipRecipe recipe = GetParam().recipe;
    recipe.paint = [&recipe](int) { return solidPicture(recipe.width, recipe.height, kColour); };
    const std::string out = path("out/converted.mkv");
    const Outcome outcome = run("join " + clip(std::string("clip") + GetParam().extension, recipe) +
                                " --size 64x48 --lossless --quiet --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const Rgb shown = pixelOf(readVideo(out, 2).chosenFrame, 32, 24);
    EXPECT_TRUE(near(shown, kColour, 6)) << text(shown);
}

ClipRecipe withColours(ClipRecipe recipe, AVColorSpace matrix, AVColorTransferCharacteristic transfer,
                       AVColorRange range) {
    recipe.matrix = matrix;
    recipe.transfer = transfer;
    recipe.range = range;
    return recipe;
}

INSTANTIATE_TEST_SUITE_P(
    PixelFormats, SegueJoinFormats,
    ::testing::Values(FormatCase{"h264_yuv420p_bt709",
                                 withColours(recipeOf(64, 48, 5, 10, "libx264", AV_PIX_FMT_YUV420P), AVCOL_SPC_BT709,
                                             AVCOL_TRC_BT709, AVCOL_RANGE_MPEG),
                                 ".mp4"},
                      FormatCase{"h264_10bit",
                                 withColours(recipeOf(64, 48, 5, 10, "libx264", AV_PIX_FMT_YUV420P10LE),
                                             AVCOL_SPC_BT709, AVCOL_TRC_BT709, AVCOL_RANGE_MPEG),
                                 ".mkv"},
                      FormatCase{"h264_bt601_unsaid", recipeOf(64, 48, 5, 10, "libx264", AV_PIX_FMT_YUV420P), ".mp4"},
                      FormatCase{"full_range_444",
                                 withColours(recipeOf(64, 48, 5, 10, "ffv1", AV_PIX_FMT_YUV444P), AVCOL_SPC_BT709,
                                             AVCOL_TRC_BT709, AVCOL_RANGE_JPEG),
                                 ".mkv"},
                      FormatCase{"hdr_pq_bt2020_10bit",
                                 withColours(recipeOf(64, 48, 5, 10, "ffv1", AV_PIX_FMT_YUV420P10LE),
                                             AVCOL_SPC_BT2020_NCL, AVCOL_TRC_SMPTE2084, AVCOL_RANGE_MPEG),
                                 ".mkv"},
                      FormatCase{"hdr_hlg_hevc_10bit",
                                 withColours(recipeOf(64, 48, 5, 10, "libx265", AV_PIX_FMT_YUV420P10LE),
                                             AVCOL_SPC_BT2020_NCL, AVCOL_TRC_ARIB_STD_B67, AVCOL_RANGE_MPEG),
                                 ".mp4"},
                      FormatCase{"planar_rgb_12bit", recipeOf(64, 48, 5, 10, "ffv1", AV_PIX_FMT_GBRP12LE), ".mkv"},
                      FormatCase{"vp9_webm",
                                 withColours(recipeOf(64, 48, 5, 10, "libvpx-vp9", AV_PIX_FMT_YUV420P), AVCOL_SPC_BT709,
                                             AVCOL_TRC_BT709, AVCOL_RANGE_MPEG),
                                 ".webm"},
                      FormatCase{"av1_mp4",
                                 withColours(recipeOf(64, 48, 5, 10, "libaom-av1", AV_PIX_FMT_YUV420P), AVCOL_SPC_BT709,
                                             AVCOL_TRC_BT709, AVCOL_RANGE_MPEG),
                                 ".mp4"}),
    [](const auto& info) { return std::string(info.param.what); });

// Pixels twice as wide as tall make a 32x48 clip a 64x48 picture: contained in 64x48,
// it fills the frame; with square pixels it leaves the background either side.
TEST_F(SegueJoin, ThePixelsShapeIsHonoured) {
    for (const int wide : {2, 1}) {
        ClipRecipe recipe = recipeOf(32, 48, 5, 10, "ffv1", AV_PIX_FMT_BGR0);
        recipe.pixelShape = AVRational{wide, 1};
        recipe.paint = [](int) { return solidPicture(32, 48, kColour); };
        const std::string out = path("out/shaped" + std::to_string(wide) + ".mkv");
        const Outcome outcome = run("join " + clip("shaped" + std::to_string(wide) + ".mkv", recipe) +
                                    " --size 64x48 --fit contain --background white --lossless --quiet --out " + out);
        ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
        const Rgb edge = pixelOf(readVideo(out, 0).chosenFrame, 2, 24);
        EXPECT_EQ(text(edge), text(wide == 2 ? kColour : Rgb{255, 255, 255})) << "pixels " << wide << ":1";
    }
}

// ---- Transitions drawn on their own -------------------------------------------------

// The frames as the library draws them on its own, from the clips' own decoded frames:
// clip A into clip B with the clock, then B into a still picture with the split. The
// frames outside the transitions are the clips' and the picture's own.
TEST_F(SegueJoin, TransitionFramesAreTheLibrarysFramesOnTheirOwnOfTheClipsFrames) {
    const std::string a = clip("a.mkv", [] {
        ClipRecipe recipe = recipeOf(64, 48, 10, 10, "ffv1", AV_PIX_FMT_BGR0);
        recipe.paint = movingBands(64, 48, 1);
        return recipe;
    }());
    const std::string b = clip("b.mkv", [] {
        ClipRecipe recipe = recipeOf(64, 48, 10, 10, "ffv1", AV_PIX_FMT_BGR0);
        recipe.paint = movingBands(64, 48, 2);
        return recipe;
    }());
    writePictures(64, 48);
    const std::string out = path("out/joined.mkv");
    const Outcome outcome = run("join " + a + " " + b + " " + path("in.png") +
                                " --size 64x48 --fps 10 --hold 0.3 --duration 300 --effect clock,split --lossless "
                                "--quiet --out " +
                                out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<Picture> shown = readVideo(out, -1, true).allFrames;
    const std::vector<Picture> framesA = readVideo(a, -1, true).allFrames;
    const std::vector<Picture> framesB = readVideo(b, -1, true).allFrames;
    ASSERT_EQ(framesA.size(), 10u);
    ASSERT_EQ(framesB.size(), 10u);
    // A alone 7, the clock 3, B alone 4, the split 3, the picture's hold 3.
    ASSERT_EQ(shown.size(), 20u);

    const Picture still = builtinIncomingPicture(64, 48);
    auto surfaceOf = [](const Picture& picture) {
        MemorySurface surface(picture.width, picture.height, 32);
        pictureIntoSurface(picture, surface);
        return surface;
    };
    ParameterOptions settings;
    settings.named["duration"] = "300";
    auto alone = [&](const std::string& effect, uint32_t elapsedMs, const Picture& from, const Picture& to) {
        const MemorySurface fromSurface = surfaceOf(from);
        const MemorySurface toSurface = surfaceOf(to);
        MemorySurface outSurface(64, 48, 32);
        const segue_effect chosen = effectNamed(effect);
        Transition transition(resolveParams(chosen, 64, 48, settings.takenBy(chosen)), formatOf(outSurface));
        transition.drawAlone(elapsedMs, fromSurface.pixels(), toSurface.pixels(), outSurface.pixels());
        return surfaceToPicture(outSurface);
    };
    std::vector<Picture> expected(framesA.begin(), framesA.begin() + 7);
    for (uint32_t j = 0; j < 3; ++j) expected.push_back(alone("clock", j * 100, framesA[7 + j], framesB[j]));
    for (uint32_t j = 3; j < 7; ++j) expected.push_back(framesB[j]);
    for (uint32_t j = 0; j < 3; ++j) expected.push_back(alone("split", j * 100, framesB[7 + j], still));
    for (int j = 0; j < 3; ++j) expected.push_back(still);
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_TRUE(shown[k].rgb == expected[k].rgb) << "frame " << k;
}

// A BT.709 yuv420p clip of the output's size, away from the transitions, goes to the
// encoder as it was decoded: at --quality 100 (x264 at CRF 0, lossless in yuv420p) the
// frames read back are the clip's own, where a trip through RGB would change them.
TEST_F(SegueJoin, AClipOfTheOutputsSizeGoesToTheEncoderAsDecoded) {
    ClipRecipe recipe = withColours(recipeOf(64, 48, 10, 10, "libx264", AV_PIX_FMT_YUV420P), AVCOL_SPC_BT709,
                                    AVCOL_TRC_BT709, AVCOL_RANGE_MPEG);
    const std::string a = clip("a.mp4", recipe);
    const std::string out = path("out/kept.mp4");
    const Outcome outcome = run("join " + a + " --size 64x48 --quality 100 --quiet --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<Picture> shown = readVideo(out, -1, true).allFrames;
    const std::vector<Picture> decoded = readVideo(a, -1, true).allFrames;
    ASSERT_EQ(shown.size(), decoded.size());
    for (size_t k = 0; k < shown.size(); ++k) EXPECT_TRUE(shown[k].rgb == decoded[k].rgb) << "frame " << k;
}

// ---- Plans and lists ---------------------------------------------------------------

// A folder gives its clips beside its pictures, by extension; the plan names both, the
// first clip's rate, and that the clips have no sound.
TEST_F(SegueJoin, AFolderGivesItsClipsAndThePlanCountsThem) {
    fs::create_directories(path("holiday"));
    writeFileAtomically(path("holiday/1.png"), encodePng(builtinOutgoingPicture(64, 48)));
    writeClip(path("holiday/2.mp4"), [] {
        ClipRecipe recipe = recipeOf(64, 48, 25, 25, "libx264", AV_PIX_FMT_YUV420P);
        recipe.paint = movingBands(64, 48, 3);
        return recipe;
    }());
    writeFileAtomically(path("holiday/notes.txt"), {'h', 'i', '\n'});
    const std::string out = path("out/holiday.mp4");
    const Outcome outcome =
        run("join " + path("holiday") + " --size 64x48 --hold 1 --duration 200 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // The picture 25 + 5, the clip 25 - 5: 50 frames at the clip's 25 fps.
    EXPECT_EQ(outcome.output, out + ": 1 picture, 1 clip, 2.00 s, 50 frames at 25 fps; the clips have no sound\n");
    EXPECT_EQ(outputFolder(), std::vector<std::string>{});
}

// A folder takes every clip FFmpeg reads, by what the file holds rather than its name,
// and names on one line the files it passes over: text, sound alone, a GIF, a picture
// under a name of no picture.
TEST_F(SegueJoin, AFolderTakesEveryClipByWhatItHoldsAndNamesTheRest) {
    fs::create_directories(path("trip"));
    const auto clipOf = [](const char* encoder, int fps) {
        ClipRecipe recipe = recipeOf(64, 48, fps, fps, encoder, AV_PIX_FMT_YUV420P);
        recipe.paint = movingBands(64, 48, 2);
        return recipe;
    };
    // Each lasts 1 s; MPEG-1 and MPEG-2 know no rate of 10 frames a second.
    writeClip(path("trip/01.avi"), clipOf("mpeg4", 10));
    writeClip(path("trip/02.mpg"), clipOf("mpeg1video", 25));
    writeClip(path("trip/03.ogv"), clipOf("libtheora", 10));
    writeClip(path("trip/04.flv"), clipOf("flv", 10));
    writeClip(path("trip/05.3gp"), clipOf("mpeg4", 10));
    writeClip(path("trip/06.ts"), clipOf("mpeg2video", 25));
    writeClip(path("trip/07.wmv"), clipOf("wmv2", 10));
    // An MP4 under a name of none.
    writeClip(path("08.mp4"), clipOf("libx264", 10));
    fs::rename(path("08.mp4"), path("trip/08.video"));
    writeFileAtomically(path("trip/09.png"), encodePng(builtinOutgoingPicture(64, 48)));
    writeFileAtomically(path("trip/notes.txt"), {'h', 'i', '\n'});
    writeSineWav(path("trip/sound.wav"), 0.5);
    writeFileAtomically(path("trip/moving.gif"), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'});
    writeFileAtomically(path("trip/picture.txt"), encodePng(builtinIncomingPicture(64, 48)));
    const std::string out = path("out/trip.mkv");
    const Outcome outcome =
        run("join " + path("trip") + " --size 64x48 --hold 1 --fps 10 --effect split --duration 200 --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Eight clips of 10 frames, the picture 10 + 2, less 2 for each of the 8 transitions.
    EXPECT_EQ(words(outcome.output)[0] + " " + words(outcome.output)[1] + " " + words(outcome.output)[2] + " " +
                  words(outcome.output)[3] + " " + words(outcome.output)[4],
              out + ": 1 picture, 8 clips,");
    EXPECT_EQ(readVideo(out, 0).frames, 8 * 10 + 12 - 8 * 2);
    EXPECT_EQ(outcome.errors, "segue: skipped: " + path("trip/moving.gif") + ", " + path("trip/notes.txt") + ", " +
                                  path("trip/picture.txt") + ", " + path("trip/sound.wav") +
                                  " (neither a picture nor a video clip)\n");
}

// --hold auto gives the pictures what the clip and the transition leave of the track:
// 3 s at 25 fps is 75 frames, of which the clip plays 25.
TEST_F(SegueJoin, HoldAutoSharesTheTrackAmongThePicturesOnly) {
    writePictures(64, 48);
    writeSineWav(path("sound.wav"), 3.0);
    const std::string middle = clip("middle.mp4", recipeOf(64, 48, 25, 25, "libx264", AV_PIX_FMT_YUV420P));
    const std::string out = path("out/auto.mp4");
    const Outcome outcome = run("join " + path("out.png") + " " + middle + " --size 64x48 --hold auto --audio " +
                                path("sound.wav") + " --duration 200 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, out +
                                  ": 1 picture, 1 clip, 3.00 s, 75 frames at 25 fps; the clips' own sound is left "
                                  "out for --audio\n");
}

// ---- Sound --------------------------------------------------------------------------

// A file's sound, every sample of both channels, as floats.
struct ReadSound {
    int rate = 0;
    std::vector<float> left;
    std::vector<float> right;
};

ReadSound readSound(const std::string& file) {
    ReadSound sound;
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return sound;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    if (index >= 0) {
        const AVCodec* codec = avcodec_find_decoder(format->streams[index]->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, format->streams[index]->codecpar);
        avcodec_open2(decoder, codec, nullptr);
        sound.rate = decoder->sample_rate;
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        auto take = [&] {
            while (avcodec_receive_frame(decoder, frame) == 0) {
                const auto sampleFormat = static_cast<AVSampleFormat>(frame->format);
                const int channels = frame->ch_layout.nb_channels;
                for (int i = 0; i < frame->nb_samples; ++i) {
                    for (int c = 0; c < 2; ++c) {
                        const int channel = std::min(c, channels - 1);
                        float value = 0;
                        if (sampleFormat == AV_SAMPLE_FMT_S16) {
                            value = reinterpret_cast<const int16_t*>(frame->data[0])[i * channels + channel] / 32768.0f;
                        } else if (sampleFormat == AV_SAMPLE_FMT_FLTP) {
                            value = reinterpret_cast<const float*>(frame->data[channel])[i];
                        } else if (sampleFormat == AV_SAMPLE_FMT_FLT) {
                            value = reinterpret_cast<const float*>(frame->data[0])[i * channels + channel];
                        }
                        (c == 0 ? sound.left : sound.right).push_back(value);
                    }
                }
            }
        };
        while (av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            take();
        }
        avcodec_send_packet(decoder, nullptr);
        take();
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }
    avformat_close_input(&format);
    return sound;
}

// Root mean square of samples [from, to).
double loudness(const std::vector<float>& samples, size_t from, size_t to) {
    double squares = 0;
    for (size_t i = from; i < to; ++i) squares += double{samples[i]} * samples[i];
    return std::sqrt(squares / static_cast<double>(to - from));
}

float loudest(const std::vector<float>& samples, size_t from, size_t to) {
    float most = 0;
    for (size_t i = from; i < to; ++i) most = std::max(most, std::abs(samples[i]));
    return most;
}

ClipRecipe withSound(ClipRecipe recipe, int rate, int channels, double hz, double amplitude) {
    recipe.soundRate = rate;
    recipe.soundChannels = channels;
    recipe.toneHz = hz;
    recipe.toneAmplitude = amplitude;
    return recipe;
}

class SegueJoinSound : public SegueJoin {
protected:
    // Clip A (stereo, 48 kHz, a sine at half of full scale), clip B (mono, 44.1 kHz, a
    // quarter), a picture held 0.6 s, clip C without sound, each clip 1 s at 10 fps, with
    // transitions of 400 ms: A alone over frames 0-5, A into B 6-9, B alone 10-11, B
    // into the picture 12-15, the picture alone 16-21, into C 22-25, C alone 26-31.
    std::string items() {
        writePictures(64, 48);
        const ClipRecipe base = recipeOf(64, 48, 10, 10, "ffv1", AV_PIX_FMT_BGR0);
        return clip("a.mkv", withSound(base, 48000, 2, 440, 0.5)) + " " +
               clip("b.mkv", withSound(base, 44100, 1, 1000, 0.25)) + " " + path("in.png") + " " + clip("c.mkv", base);
    }
    static constexpr const char* kTiming = " --size 64x48 --fps 10 --hold 0.6 --effect clock --duration 400 --quiet ";
    static constexpr size_t kFrame = 4800;  // samples at 48 kHz
};

// The clips' sound follows their pictures to the sample: each clip loud alone, the
// crossfade between two clips at equal power, silence for the picture and the silent
// clip, and the sound as long as the video.
TEST_F(SegueJoinSound, FollowsThePicturesCrossfadedToTheSample) {
    const std::string out = path("out/sound.mkv");
    const Outcome outcome = run("join " + items() + kTiming + "--lossless --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    ASSERT_EQ(readVideo(out, 0).frames, 32);
    const ReadSound sound = readSound(out);
    ASSERT_EQ(sound.rate, 48000);
    EXPECT_EQ(sound.left.size(), 32 * kFrame);
    // Mono is spread over both channels at equal power, half of it each, as FFmpeg
    // spreads it.
    const double a = 0.5 / std::sqrt(2.0);
    const double b = 0.25 / std::sqrt(2.0) * std::sqrt(0.5);
    EXPECT_NEAR(loudness(sound.left, 1 * kFrame, 6 * kFrame), a, 0.01);
    EXPECT_NEAR(loudness(sound.right, 1 * kFrame, 6 * kFrame), a, 0.01);
    // The middle of A into B: both at cos(pi/4), the power of the two halved.
    const double middle = loudness(sound.left, 8 * kFrame - 480, 8 * kFrame + 480);
    EXPECT_NEAR(middle, std::sqrt((a * a + b * b) / 2), 0.01);
    EXPECT_GT(middle, b);
    EXPECT_LT(middle, a);
    EXPECT_NEAR(loudness(sound.left, 10 * kFrame, 12 * kFrame), b, 0.01);
    EXPECT_NEAR(loudness(sound.right, 10 * kFrame, 12 * kFrame), b, 0.01);
    EXPECT_EQ(loudest(sound.left, 16 * kFrame, 22 * kFrame), 0.0f);
    EXPECT_EQ(loudest(sound.left, 22 * kFrame, 32 * kFrame), 0.0f);
}

struct SoundChoice {
    const char* what;
    const char* arguments;  // beside the items; SINE stands for a WAV file
    const char* extension;
    const char* plan;      // what the plan line ends with
    double loudnessAlone;  // of clip A's frames alone; negative: no sound stream
    friend void PrintTo(const SoundChoice& c, std::ostream* out) { *out << c.what; }
};

class SegueJoinSoundChoice : public SegueJoinSound, public ::testing::WithParamInterface<SoundChoice> {};

TEST_P(SegueJoinSoundChoice, WritesTheSoundAsked) {
    const SoundChoice& c = GetParam();
    writeSineWav(path("sine.wav"), 5.0);
    std::string arguments = c.arguments;
    const size_t at = arguments.find("SINE");
    if (at != std::string::npos) arguments.replace(at, 4, path("sine.wav"));
    const std::string out = path(std::string("out/chosen") + c.extension);
    const std::string list = items();
    const Outcome dry = run("join " + list + kTiming + arguments + " --dry-run --out " + out);
    ASSERT_EQ(dry.exitCode, 0) << dry.errors;
    const std::string plan = dry.output.substr(0, dry.output.find('\n'));
    EXPECT_EQ(plan.substr(plan.size() - std::string(c.plan).size()), c.plan) << plan;
    const Outcome outcome = run("join " + list + kTiming + arguments + " --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadSound sound = readSound(out);
    if (c.loudnessAlone < 0) {
        EXPECT_TRUE(sound.left.empty());
        return;
    }
    ASSERT_GE(sound.left.size(), 6 * kFrame);
    EXPECT_NEAR(loudness(sound.left, 1 * kFrame, 6 * kFrame), c.loudnessAlone, 0.02);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, SegueJoinSoundChoice,
    ::testing::Values(
        SoundChoice{"clips_own", "--lossless", ".mkv", "the clips' own sound, crossfaded", 0.5 / std::sqrt(2.0)},
        SoundChoice{"aac_in_mp4", "", ".mp4", "the clips' own sound, crossfaded", 0.5 / std::sqrt(2.0)},
        SoundChoice{"mute", "--mute --lossless", ".mkv", "no sound (--mute)", -1},
        // writeSineWav's mono sine peaks at 12000 of 32768.
        SoundChoice{"audio_replaces", "--audio SINE --lossless", ".mkv", "the clips' own sound is left out for --audio",
                    12000 / 32768.0 / 2},
        SoundChoice{"webp_carries_none", "", ".webp", "the clips' own sound is left out (.webp carries none)", -1}),
    [](const auto& info) { return std::string(info.param.what); });

// The time of a file's first decoded frame of the stream of that kind, in seconds.
double firstFrameSeconds(const std::string& file, AVMediaType kind) {
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, file.c_str(), nullptr, nullptr) < 0) return -1;
    avformat_find_stream_info(format, nullptr);
    const int index = av_find_best_stream(format, kind, -1, -1, nullptr, 0);
    double seconds = -100;
    if (index >= 0) {
        const AVStream* stream = format->streams[index];
        const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
        AVCodecContext* decoder = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder, stream->codecpar);
        // As players do: the decoder moves a frame's time past the priming samples it drops.
        decoder->pkt_timebase = stream->time_base;
        avcodec_open2(decoder, codec, nullptr);
        AVPacket* packet = av_packet_alloc();
        AVFrame* frame = av_frame_alloc();
        bool found = false;
        while (!found && av_read_frame(format, packet) >= 0) {
            if (packet->stream_index == index) avcodec_send_packet(decoder, packet);
            av_packet_unref(packet);
            if (avcodec_receive_frame(decoder, frame) == 0) {
                seconds = static_cast<double>(frame->best_effort_timestamp) * av_q2d(stream->time_base);
                found = true;
            }
        }
        av_frame_free(&frame);
        av_packet_free(&packet);
        avcodec_free_context(&decoder);
    }
    avformat_close_input(&format);
    return seconds;
}

class SegueJoinSoundStart : public SegueJoinSound, public ::testing::WithParamInterface<const char*> {};

// The sound and the pictures start together and end together, whatever samples the
// encoder primes its decoder with (AAC's in .mp4, Opus's in .mkv and .webm): the first
// decoded sample comes with the first frame, and the sound lasts the video's length to
// within one encoder frame (the last, padded).
TEST_P(SegueJoinSoundStart, WithThePictures) {
    const std::string out = path(std::string("out/together") + GetParam());
    const Outcome outcome = run("join " + items() + kTiming + "--out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_NEAR(firstFrameSeconds(out, AVMEDIA_TYPE_AUDIO), firstFrameSeconds(out, AVMEDIA_TYPE_VIDEO), 0.001);
    EXPECT_NEAR(static_cast<double>(readSound(out).left.size()), 32.0 * kFrame, 1024);
}

INSTANTIATE_TEST_SUITE_P(Containers, SegueJoinSoundStart, ::testing::Values(".mp4", ".mkv", ".webm"),
                         [](const auto& info) { return std::string(info.param + 1); });

// ---- Lists that set each item ---------------------------------------------------------

class SegueJoinList : public SegueJoin {
protected:
    // Writes the lines as list.txt beside the test's files and returns "@" and its path.
    std::string list(const std::vector<std::string>& lines) const {
        std::string text;
        for (const std::string& line : lines) text += line + "\n";
        writeFileAtomically(path("list.txt"), std::vector<uint8_t>(text.begin(), text.end()));
        return "@" + path("list.txt");
    }
};

// in= and out= trim a clip to the frame: 2 s of numbered greys at 10 fps, played from
// 0.5 s to 1.5 s, are the clip's frames 5 to 14.
TEST_F(SegueJoinList, InAndOutTrimAClipToTheFrame) {
    ClipRecipe recipe = recipeOf(64, 48, 20, 10, "ffv1", AV_PIX_FMT_BGR0);
    recipe.paint = numberedGreys(64, 48);
    clip("clip.mkv", recipe);
    const std::string out = path("out/trimmed.mkv");
    const Outcome outcome =
        run("join " + list({"clip.mkv in=0.5 out=1.5"}) + " --size 64x48 --lossless --quiet --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<Picture> frames = readVideo(out, -1, true).allFrames;
    ASSERT_EQ(frames.size(), 10u);
    for (size_t k = 0; k < frames.size(); ++k) {
        const auto level = static_cast<uint8_t>(20 + 20 * (5 + k));
        EXPECT_EQ(text(pixelOf(frames[k], 10, 10)), text(Rgb{level, level, level})) << "frame " << k;
    }
}

// A trimmed clip's sound is trimmed with its pictures: a clip silent for its first
// half second, played from 0.5 s, sounds from its first sample.
TEST_F(SegueJoinList, ATrimCutsTheSoundWithThePictures) {
    ClipRecipe recipe = withSound(recipeOf(64, 48, 20, 10, "ffv1", AV_PIX_FMT_BGR0), 48000, 2, 440, 0.5);
    recipe.toneFromSeconds = 0.5;
    clip("late.mkv", recipe);
    const std::string out = path("out/trimmed.mkv");
    const Outcome outcome = run("join " + list({"late.mkv in=0.5"}) + " --size 64x48 --lossless --quiet --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const ReadSound sound = readSound(out);
    ASSERT_EQ(sound.left.size(), 15u * 4800);
    EXPECT_NEAR(loudness(sound.left, 0, 4800), 0.5 / std::sqrt(2.0), 0.01);
}

// --shuffle moves each line's settings with its item: the picture held 1.5 s stays
// held 1.5 s wherever the seed puts it.
TEST_F(SegueJoinList, ShuffleMovesTheSettingsWithTheirItems) {
    writePictures(64, 48);
    writeFileAtomically(path("red.png"), encodePng(solidPicture(64, 48, Rgb{255, 0, 0})));
    // The seed moves the second line's picture elsewhere, so a hold left in its place would show.
    ASSERT_NE(shuffledPictures({"out", "red", "in"}, 5)[1], "red");
    const std::string out = path("out/shuffled.mkv");
    const std::string items = list({"out.png", "red.png hold=1.5", "in.png"});
    const Outcome outcome = run("join " + items +
                                " --shuffle --seed 5 --size 64x48 --fps 10 --hold 0.2 --effect clock "
                                "--duration 100 --lossless --quiet --out " +
                                out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<Picture> frames = readVideo(out, -1, true).allFrames;
    ASSERT_EQ(frames.size(), 2u + 15 + 2 + 2);
    int red = 0;
    for (const Picture& frame : frames) red += frame.rgb == solidPicture(64, 48, Rgb{255, 0, 0}).rgb ? 1 : 0;
    EXPECT_EQ(red, 15);
}

// Each line's hold, effect, duration and timing curve beat the command's, in order: the
// split of 300 ms after the first picture, held 0.3 s, then the clock of 200 ms eased,
// after the second, held 0.5 s; the third keeps --hold 1.
TEST_F(SegueJoinList, EachLineSetsItsHoldAndTheTransitionAfterIt) {
    writePictures(64, 48);
    const std::string curve = "cubic-bezier(0.4, 0, 0.2, 1)";
    const std::string out = path("out/set.mkv");
    const Outcome outcome =
        run("join " +
            list({"out.png hold=0.3 effect=split duration=300",
                  "in.png hold=0.5 effect=clock duration=200 easing=\"" + curve + "\"", "out.png"}) +
            " --size 64x48 --fps 10 --hold 1 --effect flip_black --duration 500 --lossless --quiet "
            "--out " +
            out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const std::vector<Picture> frames = readVideo(out, -1, true).allFrames;
    ASSERT_EQ(frames.size(), 3u + 3 + 5 + 2 + 10);
    const Picture from = builtinOutgoingPicture(64, 48);
    const Picture to = builtinIncomingPicture(64, 48);
    // Between two pictures the frames are drawn in order, each over the one before, as
    // `segue render` draws them.
    auto inOrder = [](const std::string& effect, uint32_t durationMs, const std::string& easing,
                      const std::vector<uint32_t>& times, const Picture& a, const Picture& b) {
        MemorySurface first(64, 48, 32);
        MemorySurface second(64, 48, 32);
        MemorySurface work(64, 48, 32);
        pictureIntoSurface(a, first);
        pictureIntoSurface(b, second);
        work.memory() = first.memory();
        ParameterOptions settings;
        settings.named["duration"] = std::to_string(durationMs);
        const segue_effect chosen = effectNamed(effect);
        Transition transition(resolveParams(chosen, 64, 48, settings.takenBy(chosen)), formatOf(work));
        transition.setEasing(easing);
        std::vector<Picture> drawn;
        for (const uint32_t elapsedMs : times) {
            transition.draw(elapsedMs, first.pixels(), second.pixels(), work.pixels());
            drawn.push_back(surfaceToPicture(work));
        }
        return drawn;
    };
    const std::vector<Picture> split = inOrder("split", 300, "", {0, 100, 200}, from, to);
    const std::vector<Picture> clock = inOrder("clock", 200, curve, {0, 100}, to, from);
    for (size_t k = 0; k < 3; ++k) EXPECT_TRUE(frames[3 + k].rgb == split[k].rgb) << "split frame " << k;
    for (size_t k = 0; k < 2; ++k) EXPECT_TRUE(frames[11 + k].rgb == clock[k].rgb) << "clock frame " << k;
    // Eased, the clock's second frame is not the linear one.
    EXPECT_FALSE(frames[12].rgb == inOrder("clock", 200, "", {0, 100}, to, from)[1].rgb);
    EXPECT_TRUE(frames[22].rgb == from.rgb);
}

// A line that names a file with spaces is read as today; quoted, or followed by
// key=value words, it takes settings too.
TEST_F(SegueJoinList, PathsWithSpacesKeepWorking) {
    fs::create_directories(path("my pictures"));
    writeFileAtomically(path("my pictures/a b.png"), encodePng(builtinOutgoingPicture(64, 48)));
    clip("my pictures/c d.mkv", recipeOf(64, 48, 10, 10, "ffv1", AV_PIX_FMT_BGR0));
    const std::string out = path("out/spaces.mp4");
    const Outcome outcome = run("join " +
                                list({"my pictures/a b.png", "\"my pictures/a b.png\" hold=0.2",
                                      "my pictures/c d.mkv in=0.5", "my pictures/a b.png hold=0.4"}) +
                                " --size 64x48 --fps 10 --hold 1 --effect clock --duration 100 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Holds of 10, 2 and 4 frames, three transitions of a frame each, and the clip's half
    // second (5 frames) less the two of them at its ends.
    EXPECT_EQ(outcome.output, out + ": 3 pictures, 1 clip, 2.20 s, 22 frames at 10 fps; the clips have no sound\n");
}

// --hold auto shares the track among the pictures without hold=: 3 s at 10 fps is 30
// frames, of which the first picture keeps 10 and the clock's 5 frames take 5.
TEST_F(SegueJoinList, HoldAutoLeavesAPicturesOwnHold) {
    writePictures(64, 48);
    writeSineWav(path("sound.wav"), 3.0);
    const std::string out = path("out/auto.mp4");
    const Outcome outcome =
        run("join " + list({"out.png hold=1", "in.png"}) + " --size 64x48 --fps 10 --hold auto --audio " +
            path("sound.wav") + " --effect clock --duration 500 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    EXPECT_EQ(outcome.output, out + ": 2 pictures, 3.00 s, 30 frames at 10 fps\n");
}

// The list on the command line's page (docs/cli.md), as it stands, with clips and a
// picture of those names: its comment line is skipped and each line's settings are read.
TEST_F(SegueJoinList, TheCommandLinePagesListRunsAsWritten) {
    const std::string page = fileText(fs::path(SEGUE_SOURCE_DIR) / "docs" / "cli.md");
    const size_t start = page.find("```\n# evening.txt\n");
    ASSERT_NE(start, std::string::npos);
    const size_t from = start + 4;
    const std::string lines = page.substr(from, page.find("```", from) - from);
    writeFileAtomically(path("evening.txt"), std::vector<uint8_t>(lines.begin(), lines.end()));
    clip("beach.mp4", recipeOf(32, 24, 150, 10, "libx264", AV_PIX_FMT_YUV420P));
    clip("Dinner at Anna's.mov", recipeOf(32, 24, 90, 10, "libx264", AV_PIX_FMT_YUV420P));
    clip("fireworks.mp4", recipeOf(32, 24, 60, 10, "libx264", AV_PIX_FMT_YUV420P));
    writeFileAtomically(path("title.png"), encodePng(builtinIncomingPicture(32, 24)));
    const std::string out = path("out/evening.mp4");
    const Outcome outcome = run("join @" + path("evening.txt") + " --size 32x24 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Clips of 12.4 s, 8 s and 5 s and the picture's 3.5 s, less the three transitions.
    EXPECT_EQ(outcome.output.rfind(out + ": 1 picture, 3 clips, ", 0), 0u) << outcome.output;
}

// Comment lines, blank lines and settings written with spaces around their = are read as
// the command line's page shows them; a path that begins with # is written ./# or quoted.
TEST_F(SegueJoinList, CommentsBlankLinesAndSpacedSettingsAreRead) {
    writePictures(64, 48);
    fs::copy_file(path("in.png"), path("#1.png"));
    const std::string out = path("out/spaced.mp4");
    const Outcome outcome = run("join " +
                                list({"# a comment", "", "   ", "\t# an indented comment", "out.png hold = 0.2",
                                      "./#1.png hold= 0.4 effect =split duration = 100", "\"#1.png\" hold =0.3"}) +
                                " --size 64x48 --fps 10 --hold 1 --effect clock --duration 200 --dry-run --out " + out);
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    // Holds of 2, 4 and 3 frames, the clock's 2 frames and the split's 1.
    EXPECT_EQ(outcome.output, out + ": 3 pictures, 1.20 s, 12 frames at 10 fps\n");
}

struct BadLine {
    const char* what;
    const char* line;  // the list's second line; GOOD is a picture, CLIP a 1 s clip
    const char* mentions;
    friend void PrintTo(const BadLine& bad, std::ostream* out) { *out << bad.what; }
};

class SegueJoinListRefuses : public SegueJoinList, public ::testing::WithParamInterface<BadLine> {};

TEST_P(SegueJoinListRefuses, NamesTheListTheLineAndTheKey) {
    writePictures(64, 48);
    clip("clip.mkv", recipeOf(64, 48, 10, 10, "ffv1", AV_PIX_FMT_BGR0));
    std::string line = GetParam().line;
    for (const auto& [key, value] :
         std::vector<std::pair<std::string, std::string>>{{"GOOD", "out.png"}, {"CLIP", "clip.mkv"}}) {
        for (size_t at = line.find(key); at != std::string::npos; at = line.find(key))
            line.replace(at, key.size(), value);
    }
    const Outcome outcome = run("join " + list({"in.png", line, "in.png"}) +
                                " --size 64x48 --fps 10 --effect split --duration 200 --out " + path("out/a.mp4"));
    EXPECT_EQ(outcome.exitCode, 2) << outcome.errors;
    EXPECT_NE(outcome.errors.find(path("list.txt") + ":2: "), std::string::npos) << outcome.errors;
    EXPECT_NE(outcome.errors.find(GetParam().mentions), std::string::npos) << outcome.errors;
    EXPECT_EQ(std::count(outcome.errors.begin(), outcome.errors.end(), '\n'), 1) << outcome.errors;
    EXPECT_EQ(outputFolder(), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(
    BadLines, SegueJoinListRefuses,
    ::testing::Values(
        BadLine{"unknown key", "GOOD speed=2", "speed=2: no such key"},
        BadLine{"hold not a number", "GOOD hold=soon", "hold=soon: must be a number of seconds"},
        BadLine{"in at out", "CLIP in=0.5 out=0.5", "in=0.5: at or past out=0.5"},
        BadLine{"in past out", "CLIP in=0.8 out=0.5", "in=0.8: at or past out=0.5"},
        BadLine{"out past the end", "CLIP out=3", "out=3: past the clip's end"},
        BadLine{"hold on a clip", "CLIP hold=2", "hold=2: a clip takes no hold="},
        BadLine{"in on a picture", "GOOD in=1", "in=1: a picture takes no in="},
        BadLine{"slope for the clock", "GOOD effect=clock slope=50", "slope=50: clock takes no such setting"},
        BadLine{"unknown effect", "GOOD effect=fade", "effect=fade: no such effect"},
        BadLine{"bad curve", "GOOD easing=wobbly", "easing=wobbly: "},
        BadLine{"duration past the limit", "GOOD duration=70000", "duration=70000: "},
        BadLine{"flag not yes or no", "GOOD effect=ripple keep-expanding=maybe",
                "keep-expanding=maybe: must be yes or no"},
        BadLine{"quote not closed", "\"GOOD hold=1", "a quote is not closed"},
        BadLine{"word after a quoted path", "\"GOOD\" loud", "loud: not a setting"},
        BadLine{"bad value with spaces around =", "GOOD hold = soon", "hold=soon: must be a number"},
        BadLine{"missing path", "gone.png", "gone.png: no such file or folder"},
        BadLine{"misspelt effect", "GOOD effect=clokc", "effect=clokc: no such effect; did you mean clock?"},
        BadLine{"misspelt curve", "GOOD easing = ease_in_out",
                "easing=ease_in_out: text after the timing "
                "curve; did you mean ease-in-out?"},
        BadLine{"misspelt key", "GOOD efect = clock", "efect=clock: no such key; did you mean effect?"},
        BadLine{"missing path with settings", "gone.png hold=1", "gone.png: no such file or folder"},
        BadLine{"a comment sign inside a path", "GOOD # the sea", "out.png # the sea: no such file"},
        BadLine{"neither picture nor clip", "list.txt", "list.txt: not a PNG, JPEG, WebP or TIFF"}),
    NameByWhat());

// ---- Refusals -----------------------------------------------------------------------

struct BadJoin {
    const char* what;
    std::string
        arguments;  // CLIP, SHORT, TEXT, SOUND, GIF, CUT, BROKEN, DAMAGED stand for files; OUT for the output folder
    const char* mentions;
    friend void PrintTo(const BadJoin& bad, std::ostream* out) { *out << bad.what; }
};

class SegueJoinRefuses : public SegueJoin, public ::testing::WithParamInterface<BadJoin> {};

TEST_P(SegueJoinRefuses, ExitsWithTwoAndOneLineAndLeavesNothing) {
    const std::string good = clip("good.mp4", recipeOf(64, 48, 10, 10, "libx264", AV_PIX_FMT_YUV420P));
    clip("short.mp4", recipeOf(64, 48, 3, 10, "libx264", AV_PIX_FMT_YUV420P));
    // 3 s of lossless frames, cut in the middle: it opens, and its frames stop early.
    clip("long.mkv", recipeOf(64, 48, 30, 10, "ffv1", AV_PIX_FMT_BGR0));
    const std::vector<uint8_t> whole = readFileBytes(path("long.mkv"));
    writeFileAtomically(path("cut.mkv"),
                        std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<long>(whole.size() / 3)));
    // Every packet there, but those from 1.5 s on undecodable.
    ClipRecipe damaged = recipeOf(64, 48, 30, 10, "ffv1", AV_PIX_FMT_BGR0);
    damaged.damagedFrom = 15;
    clip("damaged.mkv", damaged);
    const std::vector<uint8_t> mp4 = readFileBytes(good);
    writeFileAtomically(path("broken.mp4"),
                        std::vector<uint8_t>(mp4.begin(), mp4.begin() + static_cast<long>(mp4.size() / 2)));
    writeFileAtomically(path("notes.mov"), {'h', 'e', 'l', 'l', 'o', '\n'});
    writeFileAtomically(path("moving.gif"), {'G', 'I', 'F', '8', '9', 'a', 1, 0, 1, 0, 0, 0, 0, ';'});
    writeSineWav(path("sound.wav"), 0.5);
    std::string arguments = "join " + GetParam().arguments + " --size 64x48";
    if (arguments.find("--duration") == std::string::npos) arguments += " --duration 200";
    arguments = withPlaceholders(arguments, {{"THIRTY", repeated("CLIP", 29)},
                                             {"CLIP", good},
                                             {"SHORT", path("short.mp4")},
                                             {"CUT", path("cut.mkv")},
                                             {"BROKEN", path("broken.mp4")},
                                             {"DAMAGED", path("damaged.mkv")},
                                             {"TEXT", path("notes.mov")},
                                             {"GIF", path("moving.gif")},
                                             {"SOUND", path("sound.wav")},
                                             {"OUT", path("out")}});
    const Outcome outcome = run(arguments);
    expectRefused(outcome, GetParam().mentions);
}

INSTANTIATE_TEST_SUITE_P(
    BadInput, SegueJoinRefuses,
    ::testing::Values(
        // Found before the first frame, however late in the list.
        BadJoin{"neither picture nor clip", "THIRTY TEXT --out OUT/a.mp4",
                "notes.mov: not a PNG, JPEG, WebP or TIFF picture, nor a video clip"},
        BadJoin{"sound without video", "CLIP SOUND --out OUT/a.mp4", "sound.wav: a file with no video"},
        BadJoin{"clip cut before its index", "THIRTY BROKEN --out OUT/a.mp4",
                "broken.mp4: no moov atom: the file was cut short or never finished"},
        BadJoin{"clip cut short", "THIRTY CUT --out OUT/a.mp4", "cut.mkv: the file is cut short: it holds "},
        BadJoin{"gif", "CLIP GIF --out OUT/a.mp4", "moving.gif: a GIF"},
        BadJoin{"clip shorter than its transitions", "CLIP SHORT CLIP --out OUT/a.mp4",
                "short.mp4: the clip lasts 0.30 s, shorter than the transitions at its two ends (0.40 s)"},
        BadJoin{"lossless not mkv", "CLIP --lossless --out OUT/a.mp4", "--lossless: only .mkv"},
        BadJoin{"lossless with a quality", "CLIP --lossless --quality 50 --out OUT/a.mkv", "--quality"},
        BadJoin{"hold auto with clips alone", "CLIP CLIP --hold auto --audio SOUND --out OUT/a.mp4",
                "--hold auto: no pictures"},
        BadJoin{"mute with audio", "CLIP --mute --audio SOUND --out OUT/a.mp4", "--mute and --audio"},
        // Found only when its frames are decoded, after frames were written.
        BadJoin{"clip that stops decoding mid-way", "CLIP DAMAGED --out OUT/a.mp4",
                "damaged.mkv: a frame cannot be decoded, after 1.40 s of its 3.00 s"}),
    NameByWhat());

// ---- Clips cut short ------------------------------------------------------------------

// A container as the tables of cut clips write it: 10 s at 10 fps, with sound where
// `soundEncoder` is given, its index where its muxer puts it unless `moovFirst`.
struct Container {
    const char* what;
    const char* extension;
    const char* encoder;
    AVPixelFormat pixelFormat;
    const char* soundEncoder;  // nullptr: no sound
    bool moovFirst;
    const char* refusal;  // what the refusal of the file cut short says after its name
    friend void PrintTo(const Container& container, std::ostream* out) { *out << container.what; }
};

constexpr const char* kCutShort = "the file is cut short: it holds ";
constexpr const char* kNoMoov = "no moov atom: the file was cut short or never finished";

const Container kContainers[] = {
    {"AVI", ".avi", "ffv1", AV_PIX_FMT_BGR0, "pcm_s16le", false, kCutShort},
    {"MKV", ".mkv", "ffv1", AV_PIX_FMT_BGR0, "pcm_s16le", false, kCutShort},
    {"WebM", ".webm", "libvpx-vp9", AV_PIX_FMT_YUV420P, "libopus", false, kCutShort},
    {"MP4", ".mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", false, kNoMoov},
    {"MP4 moov first", ".mp4", "libx264", AV_PIX_FMT_YUV420P, "aac", true, kCutShort},
    {"MOV", ".mov", "libx264", AV_PIX_FMT_YUV420P, nullptr, false, kNoMoov},
    {"MOV moov first", ".mov", "libx264", AV_PIX_FMT_YUV420P, nullptr, true, kCutShort},
};

ClipRecipe recipeOf(const Container& container) {
    ClipRecipe recipe = recipeOf(64, 48, 100, 10, container.encoder, container.pixelFormat);
    if (container.soundEncoder != nullptr) {
        recipe = withSound(recipe, 48000, 2, 440, 0.5);
        recipe.soundEncoder = container.soundEncoder;
    }
    recipe.moovFirst = container.moovFirst;
    return recipe;
}

// The clip's first `percent` of its bytes, as a copy stopped part way or a download
// broken off leaves it.
std::string cutShort(const std::string& whole, int percent, const std::string& cut) {
    const std::vector<uint8_t> bytes = readFileBytes(whole);
    writeFileAtomically(cut, std::vector<uint8_t>(bytes.begin(),
                                                  bytes.begin() + static_cast<long>(bytes.size() * percent / 100)));
    return cut;
}

class SegueJoinCutShort : public SegueJoin, public ::testing::WithParamInterface<std::tuple<Container, int>> {};

// A clip cut short never yields exit 0, whatever its container and wherever it is cut:
// what it holds falls short of the length its header or index states, or it has lost
// its index, and it is refused before anything is written.
TEST_P(SegueJoinCutShort, IsRefusedBeforeAnythingIsWritten) {
    const auto& [container, percent] = GetParam();
    const std::string whole = clip(std::string("whole") + container.extension, recipeOf(container));
    const std::string cut = cutShort(whole, percent, path(std::string("cut") + container.extension));
    const Outcome outcome = run("join " + cut + " --size 64x48 --out " + path("out/a.mp4"));
    expectRefused(outcome, cut + ": " + container.refusal);
    if (std::string(container.refusal) == kCutShort) {
        EXPECT_NE(outcome.errors.find(" of the 10.0"), std::string::npos) << outcome.errors;
    }
}

INSTANTIATE_TEST_SUITE_P(ContainersAndCuts, SegueJoinCutShort,
                         ::testing::Combine(::testing::ValuesIn(kContainers), ::testing::Values(25, 50, 80)),
                         [](const auto& info) {
                             std::string name = std::string(std::get<0>(info.param).what) + " at " +
                                                std::to_string(std::get<1>(info.param)) + " percent";
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// --verbose lets FFmpeg's own log through, before segue's line; without it that line
// stands alone (see the refusals).
TEST_F(SegueJoin, VerboseShowsFfmpegsOwnLog) {
    const std::string whole = clip("whole.mp4", recipeOf(64, 48, 10, 10, "libx264", AV_PIX_FMT_YUV420P));
    const std::string cut = cutShort(whole, 50, path("cut.mp4"));
    const Outcome outcome = run("join " + cut + " --verbose --size 64x48 --out " + path("out/a.mp4"));
    EXPECT_EQ(outcome.exitCode, 2);
    EXPECT_NE(outcome.errors.find("moov atom not found"), std::string::npos) << outcome.errors;
    const std::string last = "segue: " + cut + ": " + kNoMoov + "\n";
    ASSERT_GT(outcome.errors.size(), last.size()) << outcome.errors;
    EXPECT_EQ(outcome.errors.substr(outcome.errors.size() - last.size()), last);
}

// The AVI's file as a writer that keeps no index leaves it: idx1 gone, the RIFF's size
// and the header's has-an-index flag made to agree.
void dropAviIndex(const std::string& file) {
    std::vector<uint8_t> bytes = readFileBytes(file);
    const auto find = [&bytes](const char* tag, size_t from) {
        for (size_t at = from; at + 4 <= bytes.size(); ++at)
            if (std::equal(tag, tag + 4, bytes.begin() + static_cast<long>(at))) return at;
        ADD_FAILURE() << "no " << tag << " in " << bytes.size() << " bytes";
        return bytes.size();
    };
    const size_t index = find("idx1", bytes.size() > 65536 ? bytes.size() - 65536 : 0);
    bytes.resize(index);
    const auto put32 = [&bytes](size_t at, uint32_t value) {
        for (int i = 0; i < 4; ++i) bytes[at + i] = static_cast<uint8_t>(value >> (8 * i));
    };
    put32(4, static_cast<uint32_t>(bytes.size() - 8));
    // avih: its tag and size, then microseconds a frame, bytes a second, padding, flags.
    const size_t flags = find("avih", 0) + 8 + 12;
    bytes[flags] &= static_cast<uint8_t>(~0x10);
    writeFileAtomically(file, bytes);
}

// Whole clips of every container of the table join, and so does an AVI without an
// index, which holds all it says; each plays to its last frame.
TEST_F(SegueJoin, WholeClipsOfEveryContainerJoinAndAnAviWithoutItsIndexToo) {
    std::string clips;
    for (const Container& container : kContainers) {
        std::string name = container.what;
        std::replace(name.begin(), name.end(), ' ', '-');
        clips += clip(name + container.extension, recipeOf(container)) + " ";
    }
    const std::string unindexed = clip("unindexed.avi", recipeOf(64, 48, 100, 10, "ffv1", AV_PIX_FMT_BGR0));
    dropAviIndex(unindexed);
    const Outcome outcome = run("join " + clips + unindexed +
                                " --size 64x48 --effect split --duration 200 --quiet --out " + path("out/all.mkv"));
    ASSERT_EQ(outcome.exitCode, 0) << outcome.errors;
    const auto clipCount = static_cast<int64_t>(std::size(kContainers) + 1);
    EXPECT_EQ(readVideo(path("out/all.mkv"), 0).frames, clipCount * 100 - (clipCount - 1) * 2);
}

// ---- Memory ---------------------------------------------------------------------------

// At most the two clips of a transition are open, and frames and sound are streamed:
// thirty clips with sound hold no more memory than three.
TEST_F(SegueJoin, PeakMemoryDoesNotGrowWithTheClips) {
    // Three clips of 3 s make enough frames to fill the encoder's look-ahead, which holds
    // a fixed number of them.
    const std::string one =
        clip("one.mkv", withSound(recipeOf(320, 240, 30, 10, "libx264", AV_PIX_FMT_YUV420P), 48000, 2, 440, 0.5));
    // Built with AddressSanitizer, segue would hold every freed block for a while.
    const char* sanitizerOptions = std::getenv("ASAN_OPTIONS");
    const std::string saved = sanitizerOptions != nullptr ? sanitizerOptions : "";
    ::setenv("ASAN_OPTIONS", (saved + (saved.empty() ? "" : ":") + "quarantine_size_mb=0").c_str(), 1);
    const std::string options = "--size 320x240 --effect clock --duration 300 --quiet --out ";
    const Outcome few = run("join " + repeated(one, 3) + options + path("out/few.mp4"));
    const Outcome many = run("join " + repeated(one, 30) + options + path("out/many.mp4"));
    sanitizerOptions != nullptr ? ::setenv("ASAN_OPTIONS", saved.c_str(), 1) : ::unsetenv("ASAN_OPTIONS");
    ASSERT_EQ(few.exitCode, 0) << few.errors;
    ASSERT_EQ(many.exitCode, 0) << many.errors;
    EXPECT_EQ(readVideo(path("out/many.mp4"), 0).frames, 30 * 30 - 29 * 3);
    // Thirty clips open at once would be thirty decoders with their threads' frames,
    // tens of MB more; the little that grows is the allocator's caches and arenas for
    // the threads of each new decoder, of which there are at most a fixed number.
    EXPECT_LT(many.peakKilobytes, few.peakKilobytes + 16384)
        << few.peakKilobytes << " kB against " << many.peakKilobytes << " kB";
}

// Ctrl-C mid-clip ends the run by that signal and leaves no file, as for pictures.
TEST_F(SegueJoin, InterruptedMidClipLeavesNothing) {
    const std::string long_ = clip("long.mp4", recipeOf(320, 240, 600, 30, "libx264", AV_PIX_FMT_YUV420P));
    const pid_t child = start("join " + long_ + " --size 320x240 --preset slow --quiet --out " + path("out/cut.mp4"));
    for (int i = 0; i < 500 && outputFolder().empty(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_FALSE(outputFolder().empty());
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    ::kill(child, SIGINT);
    const Outcome outcome = finish(child);
    EXPECT_EQ(outcome.signal, SIGINT) << outcome.errors;
    EXPECT_EQ(outputFolder(), std::vector<std::string>{});
}

// What segue writes on a terminal of its own, where its progress line shows.
std::string onATerminal(const std::string& arguments) {
    std::vector<std::string> argumentWords = words(arguments);
    int terminal = -1;
    const pid_t child = ::forkpty(&terminal, nullptr, nullptr, nullptr);
    if (child == 0) {
        std::vector<char*> argv{const_cast<char*>(SEGUE_PATH)};
        for (std::string& word : argumentWords) argv.push_back(word.data());
        argv.push_back(nullptr);
        ::execv(SEGUE_PATH, argv.data());
        _exit(127);
    }
    std::string written;
    if (child < 0) return written;
    char buffer[4096];
    // The read fails once segue has ended and its side of the terminal is closed.
    for (ssize_t got; (got = ::read(terminal, buffer, sizeof buffer)) > 0;)
        written.append(buffer, static_cast<size_t>(got));
    ::close(terminal);
    ::waitpid(child, nullptr, 0);
    return written;
}

// `segue join` is `segue slideshow` under its own name: the same options, and its help
// and its messages say join.
TEST_F(SegueJoin, JoinIsTheSlideshowUnderItsOwnName) {
    const Outcome help = run("help join");
    ASSERT_EQ(help.exitCode, 0) << help.errors;
    EXPECT_NE(help.output.find("--lossless"), std::string::npos);
    EXPECT_NE(help.output.find("video clips"), std::string::npos);
    EXPECT_NE(help.output.find(" join [OPTIONS]"), std::string::npos) << help.output;
    EXPECT_EQ(help.output.find("slideshow"), std::string::npos) << help.output;
    const std::string slideshow = run("help slideshow").output;
    const auto optionsOf = [](const std::string& text) {
        std::vector<std::string> options;
        for (const std::string& word : words(text))
            if (word.rfind("--", 0) == 0) options.push_back(word);
        return options;
    };
    EXPECT_EQ(optionsOf(help.output), optionsOf(slideshow));
    const Outcome wrong = run("join " + path("a.png") + " --fps x --out " + path("out/a.mp4"));
    EXPECT_EQ(wrong.exitCode, 2);
    EXPECT_NE(wrong.errors.find("(see segue join --help)"), std::string::npos) << wrong.errors;
    writePictures(64, 48);
    const std::string pictures = path("out.png") + " " + path("in.png") + " --size 64x48 --hold 0.2 --fps 10 --out ";
    const std::string joined = onATerminal("join " + pictures + path("out/joined.mp4"));
    EXPECT_NE(joined.find("segue join: picture 2/2, frame "), std::string::npos) << joined;
    EXPECT_EQ(joined.find("segue slideshow"), std::string::npos) << joined;
    EXPECT_NE(onATerminal("slideshow " + pictures + path("out/shown.mp4")).find("segue slideshow: picture 2/2"),
              std::string::npos);
}

}  // namespace
}  // namespace segue
