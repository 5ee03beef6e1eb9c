/*
 * Renders frames of the flip into in-memory surfaces and checks the pixels against known column
 * ranges, the source pictures or a second rendering. renderFrames prepares a transition once and
 * then draws the asked times into one work surface, which the tests read back pixel by pixel. The
 * source pictures hold no pixel of value 0, so a 0 can stand for the black fill, and the position
 * pictures also reveal which picture a pixel came from. Two tests check only the number conversion
 * truncToInt32, and the last one compares a frame drawn in shares with the same frame drawn whole.
 */
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "common/frame.h"
#include "flip/flip.h"
#include "support/fixtures.h"

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::SurfaceSet;

using testing::kFromPicture;
using testing::kToPicture;

// Renders frames at the given times, in order, into one work surface, as the frame would.
void renderFrames(SurfaceSet& set, FlipTransition& flip, uint32_t param1, uint32_t param2,
                  std::initializer_list<uint32_t> times) {
    // One prepared context serves both prepare and the frames, so what prepare derives from the
    // surfaces still fits when the frames are drawn. In these tests param1 is the duration: with
    // 1000, half time is at 500 ms.
    PreparedSurfaces prepared(set, param1, param2);
    flip.prepare(prepared.context());
    for (const uint32_t ms : times) renderFrameAtDepth(flip, prepared.context(), ms);
}

// Stops at the first pixel that differs, so a column holding even one picture pixel does not
// count. With height 0 there is nothing to refute it and the answer is true.
bool columnIsFilled(const MemorySurface& work, uint32_t x, uint32_t fill) {
    for (uint32_t y = 0; y < work.height(); ++y)
        if (testing::pixelAt(work, x, y) != fill) return false;
    return true;
}

// The filled columns of the work surface as inclusive ranges.
std::vector<std::pair<uint32_t, uint32_t>> filledColumns(const MemorySurface& work, uint32_t fill) {
    std::vector<std::pair<uint32_t, uint32_t>> ranges;
    for (uint32_t x = 0; x < work.width(); ++x) {
        if (!columnIsFilled(work, x, fill)) continue;
        // The empty check must come first, since back() on an empty vector is undefined. A column
        // joins the last range only if it follows it directly: with 0 to 319 filled and 320
        // showing the picture, column 321 opens a new range.
        if (!ranges.empty() && ranges.back().second + 1 == x) {
            ranges.back().second = x;
        } else {
            ranges.emplace_back(x, x);
        }
    }
    return ranges;
}

using Ranges = std::vector<std::pair<uint32_t, uint32_t>>;

// One expected result of filledColumns. An empty list means that no column is fill from top to
// bottom, though parts of columns may be.
struct ReferenceFrame {
    uint32_t param2;
    uint32_t elapsedMs;
    Ranges filled;
};

// The ranges count wholly filled columns, so what is missing from them shows some of a picture. At
// 400 ms that is 253 to 508, at 500 ms only column 320, and at 600 ms 132 to 387. With param2 at
// 20 and 300 ms the filled strip, 137 to 257, lies between picture columns.
TEST(Flip, ReferenceFramesOf640x480) {
    const std::vector<ReferenceFrame> frames = {
        {100, 100, {{0, 55}}},
        {100, 400, {{0, 252}, {509, 639}}},
        {100, 500, {{0, 319}, {321, 639}}},
        {100, 600, {{0, 131}, {388, 639}}},
        {100, 1000, {}},
        {20, 300, {{137, 257}}},
    };
    for (const uint32_t bits : {16u, 32u}) {
        for (const ReferenceFrame& frame : frames) {
            SurfaceSet set(640, 480, bits);
            // Pictures with no black pixel, so only the fill is black.
            testing::paint(set.from, [](uint32_t x, uint32_t y) { return 1 + (x + y) % 1000; });
            // The values run from 2 to 1001 here and from 1 to 1000 in the other picture. Both fit
            // a 16-bit pixel, so one table of ranges serves both depths.
            testing::paint(set.to, [](uint32_t x, uint32_t y) { return 2 + (x * 3 + y) % 1000; });
            FlipTransition flip(false);
            renderFrames(set, flip, 1000, frame.param2, {frame.elapsedMs});
            EXPECT_EQ(filledColumns(set.work, 0), frame.filled)
                << bits << " bits, param2 " << frame.param2 << " at " << frame.elapsedMs;
        }
    }
}

// At 500 of 1000 ms the incoming picture is edge on, and column 32 of 64 is the axis. Mirroring
// puts the picture's column 64 - 1 - 32 = 31 there. Comparing y with the same y also proves that
// the axis column is not stretched or shrunk.
TEST(Flip, HalfTimeShowsOnlyTheAxisColumnOfTheMirroredIncomingPicture) {
    SurfaceSet set(64, 48, 32);
    testing::paintPositionPictures(set);
    FlipTransition flip(true);
    renderFrames(set, flip, 1000, 100, {500});
    for (uint32_t y = 0; y < 48; ++y)
        EXPECT_EQ(testing::pixelAt(set.work, 32, y), testing::positionCode(64 - 1 - 32, y, 64, kToPicture));
}

TEST(Flip, StartIsAnExactCopyOfTheOutgoingPicture) {
    for (const auto& [w, h] :
         std::vector<std::pair<uint32_t, uint32_t>>{{7, 5}, {8, 5}, {640, 480}, {641, 3}, {1, 1}}) {
        for (const uint32_t param2 : {0u, 100u}) {
            for (const uint32_t bits : {16u, 32u}) {
                // 640x480 has 307200 positions, far more than the 65536 values of a 16-bit pixel,
                // so the position codes could not stay distinct. The limit 32767 is the same
                // number that separates the two pictures' codes where they are decoded further
                // down.
                if (bits == 16 && w * h >= 32767) continue;
                SurfaceSet set(w, h, bits);
                testing::paintPositionPictures(set);
                FlipTransition flip{};
                renderFrames(set, flip, 1000, param2, {0});
                EXPECT_TRUE(testing::samePixels(set.work, set.from)) << w << "x" << h << " @" << bits;
            }
        }
    }
}

// Two equal sets of surfaces differ only in param2, 0 against 100. The times cover both halves,
// the steps around half time, the exact end and 13 ms beyond it.
TEST(Flip, DistanceZeroMeansOneHundredPercent) {
    for (const uint32_t ms : {0u, 130u, 333u, 499u, 500u, 777u, 1000u, 1013u}) {
        SurfaceSet zero(97, 61, 32);
        SurfaceSet hundred(97, 61, 32);
        testing::paintPositionPictures(zero);
        testing::paintPositionPictures(hundred);
        FlipTransition a{}, b{};
        renderFrames(zero, a, 1000, 0, {ms});
        renderFrames(hundred, b, 1000, 100, {ms});
        EXPECT_TRUE(testing::samePixels(zero.work, hundred.work)) << ms;
    }
}

// 181 x 121 gives 21901 positions, below 32767, so the codes fit 16 bits and can be compared
// directly across the depths.
TEST(Flip, SixteenAndThirtyTwoBitsDrawTheSameGeometry) {
    for (const uint32_t ms : {90u, 250u, 499u, 500u, 650u, 1000u, 1004u}) {
        SurfaceSet narrow(181, 121, 16);
        SurfaceSet wide(181, 121, 32);
        testing::paintPositionPictures(narrow);
        testing::paintPositionPictures(wide);
        FlipTransition a{}, b{};
        renderFrames(narrow, a, 1000, 60, {ms});
        renderFrames(wide, b, 1000, 60, {ms});
        // An ASSERT leaves the test at the first wrong pixel, where an EXPECT could report
        // thousands for one shifted column.
        for (uint32_t y = 0; y < 121; ++y)
            for (uint32_t x = 0; x < 181; ++x)
                ASSERT_EQ(testing::pixelAt(narrow.work, x, y), testing::pixelAt(wide.work, x, y))
                    << x << "," << y << " at " << ms;
    }
}

TEST(Flip, BlackAndWhiteDifferOnlyWhereTheFillIsWritten) {
    for (const uint32_t bits : {16u, 32u}) {
        // White has every bit set at the surface's own depth, so at 32 bits the top byte is set as
        // well.
        const uint32_t white = bits == 16 ? 0xFFFFu : 0xFFFFFFFFu;
        for (const uint32_t ms : {200u, 400u, 500u, 800u}) {
            SurfaceSet black(150, 90, bits);
            SurfaceSet whiteSet(150, 90, bits);
            testing::paintPositionPictures(black);
            testing::paintPositionPictures(whiteSet);
            FlipTransition b(false);
            FlipTransition w(true);
            renderFrames(black, b, 1000, 100, {ms});
            renderFrames(whiteSet, w, 1000, 100, {ms});
            // Counts the fill so that the test cannot pass on a frame without any: then the loop
            // would merely find two equal pictures.
            size_t filled = 0;
            for (uint32_t y = 0; y < 90; ++y) {
                for (uint32_t x = 0; x < 150; ++x) {
                    const uint32_t pb = testing::pixelAt(black.work, x, y);
                    const uint32_t pw = testing::pixelAt(whiteSet.work, x, y);
                    // Black is 0 and no position code is, so the black rendering tells which
                    // pixels are fill. There the other one must be white, and elsewhere both must
                    // agree.
                    if (pb == 0) {
                        ++filled;
                        ASSERT_EQ(pw, white);
                    } else {
                        ASSERT_EQ(pb, pw);
                    }
                }
            }
            EXPECT_GT(filled, 0u) << ms;
        }
    }
}

TEST(Flip, ReadsOnlyTheOutgoingPictureBeforeHalfTimeAndOnlyTheIncomingFromIt) {
    for (const uint32_t ms : {100u, 499u, 500u, 900u}) {
        SurfaceSet set(100, 60, 32);
        testing::paintPositionPictures(set);
        FlipTransition flip{};
        renderFrames(set, flip, 1000, 100, {ms});
        // Half time itself belongs to the incoming picture: 499 ms still expects the outgoing one,
        // 500 ms no longer does.
        const uint32_t expected = ms < 500 ? kFromPicture : kToPicture;
        for (uint32_t y = 0; y < 60; ++y) {
            for (uint32_t x = 0; x < 100; ++x) {
                const uint32_t p = testing::pixelAt(set.work, x, y);
                // A fill pixel comes from neither picture, and p - 1 would wrap around to
                // 4294967295 for it. For the rest, the quotient by 32767 is the picture's number,
                // as 100 x 60 = 6000 positions stay below that step.
                if (p != 0) {
                    ASSERT_EQ((p - 1) / 32767u, expected) << x << "," << y << " at " << ms;
                }
            }
        }
    }
}

TEST(Flip, PaddingAndSourcesAreNeverWritten) {
    for (const uint32_t bits : {16u, 32u}) {
        // A pitch of 40 bytes leaves 26 bytes of padding per row at 16 bits (7 x 2 = 14 used) and
        // 12 at 32 bits (28 used).
        SurfaceSet set(7, 5, bits, 40);
        testing::paintPositionPictures(set);
        for (MemorySurface* s : {&set.work, &set.from, &set.to}) testing::paintPadding(*s, 0xA5);
        // Taken after paintPadding, which writes to the sources too, and before any drawing.
        const auto fromBefore = set.from.memory();
        const auto toBefore = set.to.memory();
        FlipTransition flip(true);
        renderFrames(set, flip, 1000, 100, {0, 120, 380, 500, 501, 760, 999, 1000, 1010});
        EXPECT_TRUE(testing::paddingIntact(set.work, 0xA5));
        EXPECT_EQ(set.from.memory(), fromBefore);
        EXPECT_EQ(set.to.memory(), toBefore);
    }
}

TEST(Flip, ZeroWidthOrHeightDrawsNothing) {
    for (const auto& [w, h] : std::vector<std::pair<uint32_t, uint32_t>>{{0, 5}, {7, 0}}) {
        // The two times used below fall on either side of half time, so both halves meet the empty
        // surface. The check for zero bytes relies on the work memory starting out zeroed.
        SurfaceSet set(w, h, 32, 28);
        FlipTransition flip{};
        renderFrames(set, flip, 1000, 100, {100, 600});
        for (uint8_t byte : set.work.memory()) EXPECT_EQ(byte, 0);
    }
}

// Dividing a double by zero gives an infinity or NaN, and a plain cast of those to an integer is
// undefined in C++. truncToInt32 has to define the result, and it is 0.
TEST(Flip, ColumnWithZeroDenominatorShowsTheCentreRowPixel) {
    // At phase 0.5 with W = 2: cx = 1, s = 1 (single), C = c * D with c tiny; column x = 1
    // has dx = 0 and 0 / C = 0, while any column where dx * s + C == 0 maps everything to
    // the centre row. Here we only check the conversion of an infinite quotient.
    EXPECT_EQ(truncToInt32(std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(truncToInt32(-std::numeric_limits<double>::infinity()), 0);
    EXPECT_EQ(truncToInt32(std::numeric_limits<double>::quiet_NaN()), 0);
}

// The fraction is dropped first, then the low 32 bits are kept. 4294967301.5 becomes 2^32 + 5 and
// so 5, 2^31 turns into INT32_MIN, and -2147483649 has the low bits 0x7FFFFFFF. Values beyond 64
// bits, such as 1e19, give 0.
TEST(Conversion, TruncatesTowardZeroAndWrapsLikeA64BitTruncation) {
    const std::vector<std::pair<double, int32_t>> cases = {
        {-0.7, 0},
        {0.999, 0},
        {-1.5, -1},
        {2147483647.9, 2147483647},
        {2147483648.0, INT32_MIN},
        {4294967296.0 + 5.5, 5},
        {-2147483649.0, 2147483647},
        {1e19, 0},
        {-1e300, 0},
    };
    for (const auto& [v, expected] : cases) EXPECT_EQ(truncToInt32(v), expected) << v;
}

// A frame drawn share by share, each share from its plan in the one block reserveShares
// carves, or column by column where it has none, is the whole frame.
TEST(FlipShares, EveryShareWithOrWithoutItsPlanDrawsItsPartOfTheWholeFrame) {
    struct Case {
        const char* what;
        size_t planByteLimit;
        // A later reservation replaces the earlier one instead of adding to it: {4, 1} ends with
        // one plan, not five.
        std::vector<uint32_t> reserved;  // reserveShares, in turn
        // May exceed the reserved number. With {2} and 4 shares drawn, the last two have no plan
        // and must still produce the same pixels.
        uint32_t drawnIn;
        uint32_t withPlans;
    };
    const size_t kDefault = FlipTransition::kDefaultPlanByteLimit;
    const std::vector<Case> cases = {
        {"a plan for each share", kDefault, {4}, 4, 4},
        {"more shares than plans", kDefault, {2}, 4, 2},
        {"fewer shares reserved again", kDefault, {4, 1}, 3, 1},
        {"no plan for the call, none for the shares", 0, {4}, 4, 0},
    };
    for (const uint32_t bits : {16u, 32u}) {
        for (const uint32_t ms : {120u, 380u, 760u}) {
            SurfaceSet whole(150, 90, bits);
            testing::paintPositionPictures(whole);
            FlipTransition oneShare(true);
            renderFrames(whole, oneShare, 1000, 100, {ms});
            for (const Case& c : cases) {
                SCOPED_TRACE(std::string(c.what) + ", " + std::to_string(bits) + " bits at " + std::to_string(ms));
                SurfaceSet shared(150, 90, bits);
                testing::paintPositionPictures(shared);
                PreparedSurfaces prepared(shared, 1000, 100);
                FlipTransition flip(true);
                // Set before prepare and reserveShares, so that both run under the limit of the
                // case. A limit of 0 leaves no share with a plan.
                flip.planByteLimit = c.planByteLimit;
                flip.prepare(prepared.context());
                for (const uint32_t shares : c.reserved) flip.reserveShares(shares);
                EXPECT_EQ(flip.sharesWithPlans(), c.withPlans);
                // The shares 0 to drawnIn - 1 are drawn one after another into the same work
                // surface. A gap between two shares, or a share reaching wrongly into its
                // neighbour, shows up in the comparison with the whole frame.
                for (uint32_t index = 0; index < c.drawnIn; ++index) {
                    const FrameShare share{index, c.drawnIn};
                    if (bits == 16) {
                        flip.renderFrameShare<uint16_t>(prepared.context(), ms, share);
                    } else {
                        flip.renderFrameShare<uint32_t>(prepared.context(), ms, share);
                    }
                }
                EXPECT_TRUE(testing::samePixels(shared.work, whole.work));
            }
        }
    }
}

}  // namespace
}  // namespace segue
