#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <initializer_list>
#include <vector>

#include "common/frame.h"
#include "ripple/ripple.h"
#include "support/fixtures.h"
#include "support/random.h"

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::SurfaceSet;

using testing::kFromPicture;
using testing::kToPicture;

struct Rect {
    uint32_t left, top, right, bottom;
    bool contains(uint32_t x, uint32_t y) const { return x >= left && x < right && y >= top && y < bottom; }
    // Only a rectangle of even width and height has a pixel (its top-left) at exactly the radius.
    bool skipsTopLeft() const { return (right - left) % 2 == 0 && (bottom - top) % 2 == 0; }
};

uint32_t param1Of(const Rect& r) { return segueRippleParam1(r.left, r.top); }
uint32_t param2Of(const Rect& r, bool keepExpanding = false) {
    return segueRippleParam2(r.right, r.bottom, keepExpanding ? 1 : 0);
}

// A work pixel that no blend of two position-coded pictures can produce.
uint32_t sentinelOf(uint32_t bits) { return bits == 16 ? 0xA5A5u : 0xA5A5A5A5u; }

void paintSentinel(MemorySurface& work) {
    const uint32_t sentinel = sentinelOf(work.bitsPerPixel());
    testing::paint(work, [sentinel](uint32_t, uint32_t) { return sentinel; });
}

// Whether the pixel was drawn; a 32-bit draw leaves byte 3 as it was.
bool written(const MemorySurface& work, uint32_t x, uint32_t y) {
    const uint32_t mask = work.bitsPerPixel() == 16 ? 0xFFFFu : 0x00FFFFFFu;
    return (testing::pixelAt(work, x, y) & mask) != (sentinelOf(work.bitsPerPixel()) & mask);
}

// A drawn pixel's value as the blend left it, without the byte 3 the host owns.
uint32_t drawnValue(const MemorySurface& work, uint32_t x, uint32_t y) {
    return testing::pixelAt(work, x, y) & (work.bitsPerPixel() == 16 ? 0xFFFFu : 0x00FFFFFFu);
}

std::vector<uint32_t> pixelsOf(const MemorySurface& surface) {
    std::vector<uint32_t> pixels;
    for (uint32_t y = 0; y < surface.height(); ++y)
        for (uint32_t x = 0; x < surface.width(); ++x) pixels.push_back(testing::pixelAt(surface, x, y));
    return pixels;
}

// Renders frames at the given times, in order, into one work surface, as the frame would.
void renderFrames(SurfaceSet& set, uint32_t param1, uint32_t param2, std::initializer_list<uint32_t> times) {
    PreparedSurfaces prepared(set, param1, param2, RippleTransition::kUsesRowTables);
    RippleTransition ripple;
    ripple.prepare(prepared.context());
    for (const uint32_t ms : times) renderFrameAtDepth(ripple, prepared.context(), ms);
}

struct Unpacking {
    uint32_t param1, param2;
    RippleParams expected;
};

TEST(RippleParams, UnpackTheHostsPacking) {
    const std::vector<Unpacking> cases = {
        {12034, 560078, {12, 34, 560, 78, false}},
        {0, 1000000, {0, 0, 0, 0, false}},
        {0, 1000001, {0, 0, 0, 1, true}},
        {1000000, 5004, {1000, 0, 5, 4, false}},
        {999999, 3999999, {999, 999, 999, 999, true}},
        {4294967295u, 4294967295u, {4294967, 295, 967, 295, true}},
    };
    for (const Unpacking& c : cases) {
        const RippleParams p = RippleParams::unpack(c.param1, c.param2);
        EXPECT_EQ(p.left, c.expected.left) << c.param1;
        EXPECT_EQ(p.top, c.expected.top) << c.param1;
        EXPECT_EQ(p.right, c.expected.right) << c.param2;
        EXPECT_EQ(p.bottom, c.expected.bottom) << c.param2;
        EXPECT_EQ(p.keepExpanding, c.expected.keepExpanding) << c.param2;
    }
}

TEST(Ripple, LastsFourSecondsWhateverParam1Says) {
    RippleTransition ripple;
    EffectContext context;
    for (const uint32_t param1 : {0u, 1u, 5005u, 4294967295u}) {
        context.param1 = param1;
        EXPECT_EQ(ripple.duration(context), 4000u);
    }
}

TEST(Ripple, FadeWeightStartsAt40PercentAndStopsAtTheFullWeight) {
    const std::vector<std::pair<uint32_t, int32_t>> cases = {
        {0, 0},      {1599, 0},   {1600, 0},   {1609, 0},   {1610, 1},    {2000, 42},
        {3999, 255}, {4000, 256}, {4009, 256}, {4010, 256}, {60000, 256}, {4294967295u, 256},
    };
    for (const auto& [ms, weight] : cases) EXPECT_EQ(RippleTransition::fadeWeight(ms), weight) << ms;
}

TEST(Ripple, EnvelopeReachesTheCentreAtHalfTimeAndTheRimOnlyWhenKeptExpanding) {
    EffectContext context;
    context.param1 = segueRippleParam1(0, 0);
    for (const bool keep : {false, true}) {
        context.param2 = segueRippleParam2(60, 80, keep ? 1 : 0);
        RippleTransition ripple;
        ripple.prepare(context);
        ASSERT_EQ(ripple.radius, 50.0);
        EXPECT_EQ(ripple.frameValues(0).innerEdge, -50.0);
        EXPECT_DOUBLE_EQ(ripple.frameValues(1000).innerEdge, -25.0);
        EXPECT_EQ(ripple.frameValues(2000).innerEdge, 0.0) << keep;
        EXPECT_DOUBLE_EQ(ripple.frameValues(3000).innerEdge, keep ? 25.0 : 0.0);
        EXPECT_DOUBLE_EQ(ripple.frameValues(4000).innerEdge, keep ? 50.0 : 0.0);
    }
}

TEST(Ripple, AtHalfTimeKeepExpandingMakesNoDifference) {
    for (const uint32_t bits : {16u, 32u}) {
        const Rect r{3, 2, 123, 92};
        SurfaceSet plain(130, 100, bits);
        SurfaceSet kept(130, 100, bits);
        testing::paintPositionPictures(plain);
        testing::paintPositionPictures(kept);
        renderFrames(plain, param1Of(r), param2Of(r, false), {2000});
        renderFrames(kept, param1Of(r), param2Of(r, true), {2000});
        EXPECT_TRUE(testing::samePixels(plain.work, kept.work)) << bits;
    }
}

// From 4000 ms on, with the envelope kept expanding, the rectangle shows the incoming
// picture exactly; frames past 4009 ms would blend with a negative weight if C were not
// limited. Without the flag the waves still move pixels at 4000 ms.
TEST(Ripple, EndKeptExpandingShowsTheIncomingPictureUnmoved) {
    const Rect r{0, 0, 160, 120};
    for (const uint32_t bits : {16u, 32u}) {
        for (const uint32_t ms : {4000u, 4009u, 4010u, 4500u, 70000u}) {
            SurfaceSet set(160, 120, bits);
            testing::paintPositionPictures(set);
            paintSentinel(set.work);
            renderFrames(set, param1Of(r), param2Of(r, true), {ms});
            for (uint32_t y = 0; y < 120; ++y)
                for (uint32_t x = 0; x < 160; ++x)
                    if (x != 0 || y != 0) {
                        ASSERT_EQ(drawnValue(set.work, x, y), testing::pixelAt(set.to, x, y))
                            << x << "," << y << " at " << ms << " @" << bits;
                    }
        }
        SurfaceSet standing(160, 120, bits);
        testing::paintPositionPictures(standing);
        renderFrames(standing, param1Of(r), param2Of(r, false), {4000});
        EXPECT_FALSE(testing::samePixels(standing.work, standing.to)) << bits;
    }
}

// A rectangle handed over unpacked is not limited to the 999 columns and rows that packed
// corners reach: a whole 1920x1080 picture ripples, served by the row plan, every
// pixel but the top-left one (which lies exactly at the radius) written. A pixel is
// written when the frame leaves it alike over two work surfaces that differ everywhere.
TEST(Ripple, UnpackedRectangleRipplesAWholeFullHdPicture) {
    constexpr uint32_t kWidth = 1920;
    constexpr uint32_t kHeight = 1080;
    for (const uint32_t bits : {16u, 32u}) {
        std::vector<SurfaceSet> sets;
        for (const uint32_t workFill : {0x00000000u, 0xFFFFFFFFu}) {
            SurfaceSet& set = sets.emplace_back(kWidth, kHeight, bits);
            testing::paintPositionPictures(set);
            testing::paint(set.work, [workFill](uint32_t, uint32_t) { return workFill; });
            PreparedSurfaces prepared(set, 0, 0, RippleTransition::kUsesRowTables);
            RippleTransition ripple;
            ripple.prepare(prepared.context(), RippleParams{0, 0, kWidth, kHeight, true});
            EXPECT_TRUE(ripple.drawsFromPlan()) << bits;
            renderFrameAtDepth(ripple, prepared.context(), 2500);
        }
        const auto writtenAt = [&sets](uint32_t x, uint32_t y) {
            return drawnValue(sets[0].work, x, y) == drawnValue(sets[1].work, x, y);
        };
        uint64_t unwritten = 0;
        for (uint32_t y = 0; y < kHeight; ++y)
            for (uint32_t x = 0; x < kWidth; ++x) unwritten += writtenAt(x, y) ? 0 : 1;
        EXPECT_EQ(unwritten, 1u) << bits;
        EXPECT_FALSE(writtenAt(0, 0)) << bits;
        EXPECT_TRUE(writtenAt(kWidth - 1, kHeight - 1)) << bits;
    }
}

// The disc drawn wedge by wedge, in as many wedges as it is cut into at most and in a
// few, each frame in shares drawn one after another: the frames drawn pixel by pixel.
// Rectangles whole, off the centre of the surface, reaching past it, on odd and padded
// surfaces, tall and wide.
struct WedgeCase {
    uint32_t width, height, bitsPerPixel, paddingBytes;
    RippleParams rectangle;
};

TEST(Ripple, WedgesAndSharesDrawThePixelByPixelFrames) {
    const WedgeCase cases[] = {
        {7, 5, 16, 4, {0, 0, 7, 5, false}},          {301, 203, 32, 12, {0, 0, 301, 203, false}},
        {301, 203, 16, 0, {40, 10, 290, 150, true}}, {240, 160, 32, 0, {100, 50, 500, 400, false}},
        {240, 160, 16, 8, {0, 90, 60, 300, true}},   {64, 301, 16, 4, {0, 0, 64, 301, false}},
        {2100, 9, 32, 0, {0, 0, 2100, 9, true}},
    };
    for (const WedgeCase& c : cases) {
        const uint32_t pitch = (c.width * c.bitsPerPixel / 8 + 3) / 4 * 4 + c.paddingBytes;
        SurfaceSet plain(c.width, c.height, c.bitsPerPixel, pitch);
        testing::paintPositionPictures(plain);
        PreparedSurfaces plainSurfaces(plain, 0, 0, RippleTransition::kUsesRowTables);
        RippleTransition pixelByPixel;
        pixelByPixel.planByteLimit = 0;
        pixelByPixel.prepare(plainSurfaces.context(), c.rectangle);
        ASSERT_FALSE(pixelByPixel.drawsFromPlan());
        // Most wedges, then wedges of a few kilobytes of the pictures each.
        for (const uint64_t wedgeBytes : {uint64_t{0}, uint64_t{4096}}) {
            for (const uint32_t shares : {1u, 3u}) {
                SurfaceSet fast(c.width, c.height, c.bitsPerPixel, pitch);
                testing::paintPositionPictures(fast);
                testing::paint(plain.work, [](uint32_t, uint32_t) { return 0u; });
                testing::paint(fast.work, [](uint32_t, uint32_t) { return 0u; });
                PreparedSurfaces fastSurfaces(fast, 0, 0, RippleTransition::kUsesRowTables);
                RippleTransition ripple;
                ripple.wedgeBytes = wedgeBytes;
                ripple.prepare(fastSurfaces.context(), c.rectangle);
                ripple.reserveShares(shares);
                ASSERT_TRUE(ripple.drawsFromPlan());
                for (const uint32_t ms : {700u, 2500u, 3990u}) {
                    for (uint32_t share = 0; share < shares; ++share) {
                        renderFrameShareAtDepth(ripple, fastSurfaces.context(), ms, FrameShare{share, shares});
                    }
                    renderFrameAtDepth(pixelByPixel, plainSurfaces.context(), ms);
                    ASSERT_TRUE(testing::samePixels(fast.work, plain.work))
                        << c.width << "x" << c.height << "@" << c.bitsPerPixel << ", " << wedgeBytes
                        << " bytes a wedge, " << shares << " shares, " << ms << " ms";
                }
            }
        }
    }
}

// The same on random surfaces and rectangles, the centre often off the surface, so that
// the wedges' copies meet every way a sample can fall beside or beyond a surface's edge.
TEST(Ripple, WedgesDrawThePixelByPixelFramesOnRandomCases) {
    testing::Random random(0x3ED6E5);
    for (int n = 0; n < 40; ++n) {
        const uint32_t bits = random.oneIn(2) ? 16u : 32u;
        // 16-bit position codes stay unique below 32767 pixels.
        const uint32_t width = random.between(1, bits == 16 ? 180 : 640);
        const uint32_t height = random.between(1, bits == 16 ? 32766 / width : 480);
        const uint32_t pitch = (width * bits / 8 + 3) / 4 * 4 + 4 * random.below(4);
        RippleParams r{};
        // Often from the surface's first row or column, where samples fall off its edge.
        r.left = random.oneIn(2) ? 0 : random.below(width);
        r.top = random.oneIn(2) ? 0 : random.below(height);
        r.right = r.left + random.between(1, 2 * width);
        r.bottom = r.top + random.between(1, 2 * height);
        r.keepExpanding = random.oneIn(2);
        const uint64_t wedgeBytes = random.pick(std::vector<uint64_t>{0, 4096, 16384});
        const uint32_t shares = random.between(1, 3);

        SurfaceSet plain(width, height, bits, pitch);
        SurfaceSet fast(width, height, bits, pitch);
        testing::paintPositionPictures(plain);
        testing::paintPositionPictures(fast);
        PreparedSurfaces plainSurfaces(plain, 0, 0, RippleTransition::kUsesRowTables);
        PreparedSurfaces fastSurfaces(fast, 0, 0, RippleTransition::kUsesRowTables);
        RippleTransition pixelByPixel;
        pixelByPixel.planByteLimit = 0;
        pixelByPixel.prepare(plainSurfaces.context(), r);
        RippleTransition ripple;
        ripple.wedgeBytes = wedgeBytes;
        ripple.prepare(fastSurfaces.context(), r);
        ripple.reserveShares(shares);
        for (int frame = 0; frame < 3; ++frame) {
            const uint32_t ms = random.below(4000);
            for (uint32_t share = 0; share < shares; ++share) {
                renderFrameShareAtDepth(ripple, fastSurfaces.context(), ms, FrameShare{share, shares});
            }
            renderFrameAtDepth(pixelByPixel, plainSurfaces.context(), ms);
            ASSERT_TRUE(testing::samePixels(fast.work, plain.work))
                << width << "x" << height << "@" << bits << " pitch " << pitch << ", rectangle " << r.left << ","
                << r.top << " to " << r.right << "," << r.bottom << ", " << wedgeBytes << " bytes a wedge, " << shares
                << " shares, " << ms << " ms";
        }
    }
}

// The wedges are cut so that each one's copy of both pictures is about as large as the
// others', whatever the surface's shape and wherever the centre lies: the wedges along a
// wide picture's sides are narrower than those towards its top and bottom.
TEST(Ripple, WedgesAreCutSoThatTheirCopiesAreAlike) {
    struct CutCase {
        uint32_t width, height;
        RippleParams rectangle;
    };
    const CutCase cases[] = {
        {7680, 4320, {0, 0, 7680, 4320, false}},
        {900, 6000, {0, 0, 900, 6000, false}},
        {3840, 2160, {0, 0, 2400, 1300, false}},
    };
    for (const CutCase& c : cases) {
        const RippleParams& r = c.rectangle;
        const int64_t cx = (int64_t{r.left} + r.right) / 2, cy = (int64_t{r.top} + r.bottom) / 2;
        const double radius = 0.5 * std::hypot(double(r.right - r.left), double(r.bottom - r.top));
        ripple::RowPlan plan;
        plan.build(ripple::DrawArea{0, 0, int32_t(c.width), int32_t(c.height)}, cx, cy, radius, 32, c.width, c.height,
                   size_t{1} << 30, ripple::kWedgeBytes, false);
        ASSERT_TRUE(plan.built());
        ASSERT_GT(plan.wedges.count, 1);
        uint64_t largest = 0, total = 0;
        for (int32_t j = 0; j < plan.wedges.count; ++j) {
            const uint64_t bytes = ripple::wedgeCopyBytes(plan.wedges, j, plan.reach, 4);
            largest = std::max(largest, bytes);
            total += bytes;
        }
        const double mean = double(total) / plan.wedges.count;
        EXPECT_LE(double(largest), 1.25 * mean) << c.width << "x" << c.height << ", " << plan.wedges.count << " wedges";
    }
}

struct Geometry {
    RippleParams rectangle;
    int64_t cx, cy;
    double radius;
};

// The centre and radius of any rectangle, in 64 bits: no sum of corners or of squares
// wraps, however far out the corners lie; the sum of squares is rounded once.
TEST(Ripple, GeometryOfRectanglesAnywhereInThe32BitRange) {
    constexpr uint32_t kMax = UINT32_MAX;
    const std::vector<Geometry> cases = {
        {{0, 0, 60, 80, false}, 30, 40, 50.0},
        {{0, 0, 1920, 1080, true}, 960, 540, 0.5 * std::sqrt(4852800.0)},
        // 2 (2^32 - 1)^2 = 2^65 - 2^34 + 2, whose nearest double is 2^65 - 2^34.
        {{0, 0, kMax, kMax, false}, 2147483647, 2147483647, 0.5 * std::sqrt(36893488130239234048.0)},
        // Inverted: the differences are negative, their squares the same.
        {{4000000000u, 10, 0, 0, false}, 2000000000, 5, 0.5 * std::sqrt(16000000000000000100.0)},
        {{kMax, kMax, kMax - 1, 1, false}, 4294967294, 2147483648, 0.5 * std::sqrt(18446744056529682437.0)},
    };
    EffectContext context;
    for (const Geometry& g : cases) {
        RippleTransition ripple;
        ripple.prepare(context, g.rectangle);
        EXPECT_EQ(ripple.cx, g.cx) << g.rectangle.right;
        EXPECT_EQ(ripple.cy, g.cy) << g.rectangle.bottom;
        EXPECT_EQ(ripple.radius, g.radius) << g.rectangle.right << "," << g.rectangle.bottom;
    }
}

// Every frame writes exactly the pixels of the rectangle less an even rectangle's top-left
// one; at 0 ms what it writes is the outgoing picture unmoved.
TEST(Ripple, WritesTheRectangleLessItsEvenCornerInEveryFrame) {
    const std::vector<Rect> rects = {
        {1, 1, 5, 4}, {2, 1, 6, 5}, {0, 0, 9, 7}, {0, 0, 8, 6}, {3, 2, 4, 3}, {0, 0, 2, 2}, {4, 0, 5, 7}, {1, 3, 9, 4},
    };
    for (const uint32_t bits : {16u, 32u}) {
        for (const Rect& r : rects) {
            for (const uint32_t ms : {0u, 250u, 900u, 1609u, 1610u, 2000u, 2750u, 3500u, 3999u, 4000u, 4100u}) {
                for (const bool keep : {false, true}) {
                    SurfaceSet set(9, 7, bits, 44);
                    testing::paintPositionPictures(set);
                    paintSentinel(set.work);
                    renderFrames(set, param1Of(r), param2Of(r, keep), {ms});
                    for (uint32_t y = 0; y < 7; ++y) {
                        for (uint32_t x = 0; x < 9; ++x) {
                            const bool corner = x == r.left && y == r.top && r.skipsTopLeft();
                            ASSERT_EQ(written(set.work, x, y), r.contains(x, y) && !corner)
                                << x << "," << y << " of " << r.left << "," << r.top << "-" << r.right << ","
                                << r.bottom << " at " << ms << " @" << bits;
                            if (ms == 0 && written(set.work, x, y)) {
                                ASSERT_EQ(drawnValue(set.work, x, y), testing::pixelAt(set.from, x, y));
                            }
                        }
                    }
                }
            }
        }
    }
}

TEST(Ripple, EmptyInvertedOrFarRectanglesDrawNothing) {
    const std::vector<std::pair<uint32_t, uint32_t>> params = {
        {segueRippleParam1(3, 1), segueRippleParam2(3, 5, 0)},  // left == right
        {segueRippleParam1(5, 1), segueRippleParam2(2, 5, 0)},  // left > right
        {segueRippleParam1(0, 4), segueRippleParam2(7, 4, 1)},  // top == bottom
        {segueRippleParam1(0, 0), 1000000},                     // everything 0
        {1000000, segueRippleParam2(7, 5, 1)},                  // left 1000
        {1000000 + segueRippleParam1(2, 1), segueRippleParam2(7, 5, 0)},
        {4294967295u, segueRippleParam2(999, 999, 1)},
    };
    for (const uint32_t bits : {16u, 32u}) {
        for (const auto& [param1, param2] : params) {
            SurfaceSet set(7, 5, bits);
            testing::paintPositionPictures(set);
            paintSentinel(set.work);
            const auto before = set.work.memory();
            renderFrames(set, param1, param2, {0, 1000, 2000, 3000, 4000, 4020});
            EXPECT_EQ(set.work.memory(), before) << param1 << " " << param2 << " @" << bits;
        }
    }
}

// Outside the rectangle, in the padding and in byte 3 of 32-bit pixels the host's values
// stay; the pictures are only read. A rectangle reaching past the surface is cut to it.
TEST(Ripple, WritesNothingButTheLowBytesOfPixelsInsideTheRectangle) {
    const std::vector<Rect> rects = {{2, 1, 7, 6}, {5, 3, 999, 999}, {0, 0, 999, 999}, {8, 6, 10, 8}, {3, 0, 9, 7}};
    for (const uint32_t bits : {16u, 32u}) {
        for (const Rect& r : rects) {
            SurfaceSet set(9, 7, bits, 44);
            testing::paintPositionPictures(set);
            testing::paint(set.work,
                           [](uint32_t x, uint32_t y) { return 0x11000000u * (1 + (x + y) % 15) + 0x7000 + x; });
            for (MemorySurface* s : {&set.work, &set.from, &set.to}) testing::paintPadding(*s, 0x5A);
            const std::vector<uint32_t> before = pixelsOf(set.work);
            const auto fromBefore = set.from.memory();
            const auto toBefore = set.to.memory();
            renderFrames(set, param1Of(r), param2Of(r, true), {0, 800, 1609, 1610, 2000, 3000, 3999, 4000, 4011});
            EXPECT_TRUE(testing::paddingIntact(set.work, 0x5A));
            EXPECT_EQ(set.from.memory(), fromBefore);
            EXPECT_EQ(set.to.memory(), toBefore);
            for (uint32_t y = 0; y < 7; ++y) {
                for (uint32_t x = 0; x < 9; ++x) {
                    const uint32_t now = testing::pixelAt(set.work, x, y);
                    const uint32_t was = before[y * 9 + x];
                    if (!r.contains(x, y)) {
                        EXPECT_EQ(now, was) << x << "," << y;
                    } else if (bits == 32) {
                        EXPECT_EQ(now >> 24, was >> 24) << x << "," << y;
                    }
                }
            }
        }
    }
}

// A picture extended on every side by copies of its edge pixels: what reading the
// original with clamped coordinates reads.
void paintExtended(MemorySurface& extended, const MemorySurface& original, uint32_t margin) {
    const auto lastX = static_cast<int32_t>(original.width()) - 1;
    const auto lastY = static_cast<int32_t>(original.height()) - 1;
    testing::paint(extended, [&](uint32_t x, uint32_t y) {
        const auto ox = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(x - margin), 0, lastX));
        const auto oy = static_cast<uint32_t>(std::clamp(static_cast<int32_t>(y - margin), 0, lastY));
        return testing::pixelAt(original, ox, oy);
    });
}

// How many pixels of the rectangle sample outside the surface at this time, before clamping.
int samplesOffTheSurface(const Rect& r, uint32_t width, uint32_t height, uint32_t ms) {
    EffectContext context;
    context.param1 = param1Of(r);
    context.param2 = param2Of(r);
    RippleTransition ripple;
    ripple.prepare(context);
    const RippleTransition::FrameValues frame = ripple.frameValues(ms);
    int count = 0;
    for (int32_t y = static_cast<int32_t>(r.top); y < static_cast<int32_t>(std::min(r.bottom, height)); ++y) {
        for (int32_t x = static_cast<int32_t>(r.left); x < static_cast<int32_t>(std::min(r.right, width)); ++x) {
            const int32_t dx = x - ripple.cx;
            const int32_t dy = y - ripple.cy;
            const double d = std::sqrt(static_cast<double>(dx * dx + dy * dy));
            if (!(d < ripple.radius)) continue;
            const auto sample = ripple.displacedSample(x, y, dx, dy, d, frame);
            if (sample.x < 0 || sample.y < 0 || sample.x >= static_cast<int32_t>(width) ||
                sample.y >= static_cast<int32_t>(height))
                ++count;
        }
    }
    return count;
}

struct EdgeCase {
    uint32_t width, height;
    Rect rect;
};

// Near the surface's edges the waves push samples off it. Each reads the nearest pixel on
// the surface, and a rectangle cut to the surface draws there what the whole rectangle
// would draw: the same frame as on a larger surface with edge-extended pictures.
TEST(Ripple, SamplesOffTheSurfaceReadItsNearestPixel) {
    constexpr uint32_t kMargin = 8;
    const std::vector<EdgeCase> cases = {
        {160, 120, {0, 0, 160, 120}},
        {120, 90, {40, 30, 200, 150}},
        {100, 90, {0, 5, 161, 90}},
    };
    const std::vector<uint32_t> times = {1200, 1500, 2000, 2600, 3300};
    for (const EdgeCase& c : cases) {
        int offSurface = 0;
        for (const uint32_t ms : times) offSurface += samplesOffTheSurface(c.rect, c.width, c.height, ms);
        EXPECT_GT(offSurface, 0) << c.width << "x" << c.height;
        const Rect shifted{c.rect.left + kMargin, c.rect.top + kMargin, c.rect.right + kMargin,
                           c.rect.bottom + kMargin};
        for (const uint32_t bits : {16u, 32u}) {
            for (const uint32_t ms : times) {
                SurfaceSet edge(c.width, c.height, bits);
                testing::paintPositionPictures(edge);
                paintSentinel(edge.work);
                SurfaceSet wide(std::max(c.width, c.rect.right) + 2 * kMargin,
                                std::max(c.height, c.rect.bottom) + 2 * kMargin, bits);
                paintExtended(wide.from, edge.from, kMargin);
                paintExtended(wide.to, edge.to, kMargin);
                paintSentinel(wide.work);
                renderFrames(edge, param1Of(c.rect), param2Of(c.rect), {ms});
                renderFrames(wide, param1Of(shifted), param2Of(shifted), {ms});
                for (uint32_t y = 0; y < c.height; ++y)
                    for (uint32_t x = 0; x < c.width; ++x)
                        ASSERT_EQ(testing::pixelAt(edge.work, x, y),
                                  testing::pixelAt(wide.work, x + kMargin, y + kMargin))
                            << x << "," << y << " of " << c.width << "x" << c.height << " at " << ms << " @" << bits;
            }
        }
    }
}

TEST(PixelBlend, Rgb565EndsReproduceEitherPictureExactly) {
    for (uint32_t word = 0; word <= 0xFFFF; ++word) {
        const auto w = static_cast<uint16_t>(word);
        for (const uint16_t other : {static_cast<uint16_t>(~w), uint16_t{0x5A3C}, uint16_t{0}, uint16_t{0xFFFF}}) {
            ASSERT_EQ(PixelBlend<uint16_t>::blend(w, other, 0), w) << word;
            ASSERT_EQ(PixelBlend<uint16_t>::blend(other, w, 256), w) << word;
        }
    }
}

TEST(PixelBlend, Rgb565TruncatesEachFieldsWeightedMean) {
    // Half of full red over full blue: red 15, blue 15. Green 63 and 0 at a quarter: 15.
    EXPECT_EQ(PixelBlend<uint16_t>::blend(0xF800, 0x001F, 128), 0x780F);
    EXPECT_EQ(PixelBlend<uint16_t>::blend(0x0000, 0x07E0, 64), 15 << 5);
    // Read from and written to memory through the same blend.
    const uint16_t f = 0xF800, g = 0x001F;
    uint16_t out = 0xFFFF;
    PixelBlend<uint16_t>::blendInto(reinterpret_cast<uint8_t*>(&out), reinterpret_cast<const uint8_t*>(&f),
                                    reinterpret_cast<const uint8_t*>(&g), 128);
    EXPECT_EQ(out, 0x780F);
}

TEST(PixelBlend, ThirtyTwoBitsBlendsTheThreeLowBytesAndLeavesTheFourth) {
    const uint8_t f[4] = {0, 100, 255, 7};
    const uint8_t g[4] = {255, 50, 0, 9};
    uint8_t work[4] = {1, 2, 3, 0xEE};
    PixelBlend<uint32_t>::blendInto(work, f, g, 64);
    EXPECT_EQ(work[0], 63);   // 255 * 64 / 256 = 63.75
    EXPECT_EQ(work[1], 87);   // (50 * 64 + 100 * 192) / 256 = 87.5
    EXPECT_EQ(work[2], 191);  // 255 * 192 / 256 = 191.25
    EXPECT_EQ(work[3], 0xEE);
    for (const int32_t c : {0, 256}) {
        uint8_t end[4] = {1, 2, 3, 0xEE};
        PixelBlend<uint32_t>::blendInto(end, f, g, c);
        const uint8_t* expected = c == 0 ? f : g;
        for (int k = 0; k < 3; ++k) EXPECT_EQ(end[k], expected[k]) << c;
        EXPECT_EQ(end[3], 0xEE);
    }
}

TEST(Ripple, PlaysThroughTheFrameForFourSecondsWithoutRowTables) {
    for (const uint32_t bits : {16u, 32u}) {
        SurfaceSet set(9, 7, bits);
        testing::paintPositionPictures(set);
        int32_t running = 1;
        std::vector<uint32_t> drawnAt;
        set.screen.onBlt([&] { drawnAt.push_back(testing::pixelAt(set.work, 4, 3)); });
        // start, then (test, elapsed) pairs: 0 ms, 3999 ms, and a test at 4000 ms that ends it.
        testing::ScriptedClock clock({100, 100, 100, 4099, 4099, 4100});
        RippleTransition ripple;
        const EffectCall call{
            &set.screen, &set.work, &set.from, &set.to, segueRippleParam1(0, 0), segueRippleParam2(9, 7, 0),
            &running,    nullptr};
        EXPECT_EQ(playEffect(ripple, call, clock), 0);
        // The centre pixel reads itself: the outgoing one at the start, nearly the incoming at 3999 ms.
        const uint32_t from = testing::pixelAt(set.from, 4, 3);
        const uint32_t to = testing::pixelAt(set.to, 4, 3);
        ASSERT_EQ(drawnAt.size(), 2u);
        EXPECT_EQ(drawnAt[0] & 0xFFFFFF, from);
        EXPECT_NE(drawnAt[1] & 0xFFFFFF, from);
        EXPECT_NE(drawnAt[1] & 0xFFFFFF, to);
        EXPECT_TRUE(testing::samePixels(set.work, set.to));
    }
}

}  // namespace
}  // namespace segue
