// The crossfade and the fade through black: their weights at the worked times, worked
// pixels in both sizes, what they leave alone, and every form against the plain
// references in reference/fade_reference.h on random calls.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "common/fade_rows.h"
#include "common/frame.h"
#include "crossfade/crossfade.h"
#include "fade_black/fade_black.h"
#include "reference/fade_reference.h"
#include "support/fixtures.h"
#include "support/random.h"
#include "support/vector_forms.h"

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::Random;
using testing::SurfaceSet;

struct WeightCase {
    uint32_t durationMs;
    uint32_t elapsedMs;
    int32_t crossfadeWeight;  // C, of the incoming picture
    FadeStep throughBlack;    // the fade through black's step
};

constexpr auto kToBlack = FadeSources::OutgoingToBlack;
constexpr auto kFromBlack = FadeSources::BlackToIncoming;

const std::vector<WeightCase> kWorkedWeights = {
    {1000, 0, 0, {kToBlack, 0}},
    {1000, 333, 85, {kToBlack, 170}},
    {1000, 500, 128, {kFromBlack, 0}},
    {1000, 999, 255, {kFromBlack, 255}},
    {1000, 1000, 256, {kFromBlack, 256}},
    // Half way through an odd duration: 499 ms is still on the way to black (u = 255),
    // 500 ms is black on the way to the incoming picture (u = 256).
    {999, 499, 127, {kToBlack, 255}},
    {999, 500, 128, {kFromBlack, 0}},
    {1, 0, 0, {kToBlack, 0}},
    {1, 1, 256, {kFromBlack, 256}},
    // Products beyond 32 bits: 256 t and 512 t are formed in 64.
    {0xFFFFFFFFu, 0xFFFFFFFEu, 255, {kFromBlack, 255}},
    {4000000000u, 3000000000u, 192, {kFromBlack, 128}},
    {1000, 0xFFFFFFFFu, 256, {kFromBlack, 256}},
    {0, 0, 256, {kFromBlack, 256}},
};

TEST(FadeWeights, AtTheWorkedTimes) {
    for (const WeightCase& w : kWorkedWeights) {
        SCOPED_TRACE("D " + std::to_string(w.durationMs) + " t " + std::to_string(w.elapsedMs));
        EXPECT_EQ(CrossfadeTransition::incomingWeight(w.elapsedMs, w.durationMs), w.crossfadeWeight);
        EXPECT_EQ(reference::CrossfadeReference::weightAt(w.elapsedMs, w.durationMs), w.crossfadeWeight);
        FadeBlackTransition fade;
        fade.params.durationMs = w.durationMs;
        const FadeStep step = fade.stepAt(w.elapsedMs);
        EXPECT_EQ(step.sources, w.throughBlack.sources);
        EXPECT_EQ(step.weight, w.throughBlack.weight);
    }
}

// One worked pixel: the outgoing and incoming pixels f and g, and what a frame at t of a
// duration D makes of them, in each effect.
struct PixelCase {
    uint32_t bits;
    uint32_t f, g;
    uint32_t durationMs, elapsedMs;
    uint32_t crossfade;  // bytes 0 to 2 (or the whole word); byte 3 stays the work's
    uint32_t throughBlack;
};

const std::vector<PixelCase> kWorkedPixels = {
    // RGB565, field by field: red 31 toward blue 31 with C = 85 keeps red 31 * 171 / 256
    // = 20 and gains blue 31 * 85 / 256 = 10; through black, u = 170 leaves red 10.
    {16, 0xF800, 0x001F, 1000, 333, 0xA00A, 0x5000},
    {16, 0xFFFF, 0x0000, 1000, 250, 0xBDF7, 0x7BEF},
    {16, 0x1234, 0xFEDC, 1000, 0, 0x1234, 0x1234},
    {16, 0x1234, 0xFEDC, 1000, 1000, 0xFEDC, 0xFEDC},
    {16, 0x1234, 0xFEDC, 1000, 500, 0x8478, 0x0000},
    {16, 0xFFFF, 0xFFFF, 1000, 750, 0xFFFF, 0x7BEF},
    // Bytes 0 to 2, each by itself: (g * C + f * (256 - C)) >> 8.
    {32, 0x00C8C8C8, 0x00646464, 1000, 333, 0x00A6A6A6, 0x00434343},
    {32, 0x00FF0080, 0x0000FF01, 1000, 500, 0x007F7F40, 0x00000000},
    {32, 0x00102030, 0x00405060, 1000, 999, 0x003F4F5F, 0x003F4F5F},
    {32, 0x00102030, 0x00405060, 1000, 1000, 0x00405060, 0x00405060},
    {32, 0x00C8C8C8, 0x00646464, 1000, 750, 0x007D7D7D, 0x00323232},
    {32, 0x00C8C8C8, 0x00646464, 1000, 250, 0x00AFAFAF, 0x00646464},
};

// A 37x5 surface with a padded pitch, wide enough for a register of every form and a tail:
// every pixel of f and g the case's, the work surface's byte 3 and padding painted; the
// frame at t draws every pixel and nothing else.
template <class Transition>
void expectWorkedPixels(uint32_t PixelCase::*expected, const char* name) {
    for (const PixelCase& p : kWorkedPixels) {
        for (const VectorForm form : testing::formsUnderTest()) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(p.bits) + "-bit f " + std::to_string(p.f) + " t " +
                         std::to_string(p.elapsedMs) + " " + vectorFormName(form));
            SurfaceSet set(37, 5, p.bits, ((37 * p.bits / 8 + 3) & ~3u) + 12);
            testing::paint(set.from, [&](uint32_t, uint32_t) { return p.f | (p.bits == 32 ? 0x11000000u : 0); });
            testing::paint(set.to, [&](uint32_t, uint32_t) { return p.g | (p.bits == 32 ? 0x22000000u : 0); });
            testing::paint(set.work, [](uint32_t x, uint32_t y) { return (0x40u + x + 40 * y) << 24 | 0x5555; });
            testing::paintPadding(set.work, 0xA7);
            PreparedSurfaces surfaces(set, p.durationMs, 0, false);
            Transition transition;
            transition.form = form;
            transition.prepare(surfaces.context());
            renderFrameAtDepth(transition, surfaces.context(), p.elapsedMs);
            for (uint32_t y = 0; y < 5; ++y) {
                for (uint32_t x = 0; x < 37; ++x) {
                    const uint32_t byte3 = p.bits == 32 ? (0x40u + x + 40 * y) << 24 : 0;
                    ASSERT_EQ(testing::pixelAt(set.work, x, y), p.*expected | byte3) << x << "," << y;
                }
            }
            EXPECT_TRUE(testing::paddingIntact(set.work, 0xA7));
        }
    }
}

TEST(Crossfade, WorkedPixelsInBothSizesLeaveByte3AndPaddingAlone) {
    expectWorkedPixels<CrossfadeTransition>(&PixelCase::crossfade, "crossfade");
}

TEST(FadeBlack, WorkedPixelsInBothSizesLeaveByte3AndPaddingAlone) {
    expectWorkedPixels<FadeBlackTransition>(&PixelCase::throughBlack, "fade_black");
}

TEST(FadeBlack, HalfWayIsPureBlackOnlyWhereTheDurationAllowsIt) {
    // u = 256 at some whole millisecond exactly when 512 t / D reaches 256 below 257.
    for (const uint32_t d : {1000u, 2u, 256u, 255u, 257u, 513u, 999u, 1u}) {
        bool black = false;
        for (uint32_t t = 0; t < d; ++t) black = black || FadeBlackTransition::progress(t, d) == 256;
        EXPECT_EQ(black, d % 2 == 0 || d > 256) << d;
    }
}

void fillRandom(MemorySurface& surface, Random& random) {
    for (uint8_t& byte : surface.memory()) byte = static_cast<uint8_t>(random.next());
}

// A call's frames drawn by the transition in each form and by the reference on identical
// random surfaces, padding included, compared whole after every frame; the fast frames
// drawn in `shares` shares, as on that many threads.
template <class Transition, class Reference>
::testing::AssertionResult drawSameFrames(uint32_t width, uint32_t height, uint32_t bits, uint32_t pitch,
                                          uint32_t durationMs, const std::vector<uint32_t>& times, uint32_t shares,
                                          uint64_t seed) {
    for (const VectorForm form : testing::formsUnderTest()) {
        Random random(seed);
        SurfaceSet fast(width, height, bits, pitch);
        fillRandom(fast.work, random);
        fillRandom(fast.from, random);
        fillRandom(fast.to, random);
        SurfaceSet plain(width, height, bits, pitch);
        plain.work.memory() = fast.work.memory();
        plain.from.memory() = fast.from.memory();
        plain.to.memory() = fast.to.memory();
        PreparedSurfaces fastSurfaces(fast, durationMs, 0x5A5A5A5Au, false);
        PreparedSurfaces plainSurfaces(plain, durationMs, 0x5A5A5A5Au, false);
        if (!fastSurfaces.drawable()) continue;
        Transition transition;
        transition.form = form;
        transition.prepare(fastSurfaces.context());
        Reference reference;
        reference.prepare(plainSurfaces.context());
        for (const uint32_t ms : times) {
            for (uint32_t i = 0; i < shares; ++i) {
                renderFrameShareAtDepth(transition, fastSurfaces.context(), ms, FrameShare{i, shares});
            }
            renderFrameAtDepth(reference, plainSurfaces.context(), ms);
            if (fast.work.memory() != plain.work.memory()) {
                return ::testing::AssertionFailure()
                       << vectorFormName(form) << ": frame at " << ms << " ms of " << durationMs << " differs, "
                       << width << "x" << height << "@" << bits << " pitch " << pitch << " in " << shares << " shares";
            }
        }
        if (fast.from.memory() != plain.from.memory() || fast.to.memory() != plain.to.memory()) {
            return ::testing::AssertionFailure() << vectorFormName(form) << ": a picture was written";
        }
    }
    return ::testing::AssertionSuccess();
}

// Mostly small and narrow surfaces, where every row ends inside a register; now and then
// wide ones, and pitches with padding.
template <class Transition, class Reference>
void expectRandomCallsMatch(uint64_t seed) {
    Random random(seed);
    for (int i = 0; i < 300; ++i) {
        const uint32_t bits = random.oneIn(2) ? 16 : 32;
        const uint32_t width = random.oneIn(8) ? random.between(100, 2100) : random.below(80);
        const uint32_t height = random.oneIn(10) ? random.between(40, 200) : random.below(12);
        const uint32_t rowBytes = (width * bits / 8 + 3) & ~3u;
        uint32_t pitch = random.oneIn(2) ? rowBytes : rowBytes + 4 * random.between(1, 9);
        if (pitch == 0) pitch = 4;
        const uint32_t duration =
            random.pick<uint32_t>({1, 2, 3, 255, 256, 999, 1000, 1000, 4000, 0x7FFFFFFF, 0xFFFFFFFF});
        std::vector<uint32_t> times;
        for (uint32_t n = random.between(1, 5); n > 0; --n) {
            times.push_back(random.oneIn(6) ? duration + random.below(40) : random.below(duration));
        }
        const uint32_t shares = random.pick<uint32_t>({1, 1, 2, 3, 7});
        ASSERT_TRUE((
            drawSameFrames<Transition, Reference>(width, height, bits, pitch, duration, times, shares, random.next())));
    }
}

TEST(Crossfade, EveryFormMatchesTheReferenceOnRandomCalls) {
    expectRandomCallsMatch<CrossfadeTransition, reference::CrossfadeReference>(0xC505F);
}

TEST(FadeBlack, EveryFormMatchesTheReferenceOnRandomCalls) {
    expectRandomCallsMatch<FadeBlackTransition, reference::FadeBlackReference>(0xFADEB1);
}

// Whole pictures at the sizes hosts show, each frame in the worked times.
TEST(Fades, WholePicturesMatchTheReferencesInEveryForm) {
    const std::vector<uint32_t> times = {0, 333, 500, 999, 1000};
    for (const uint32_t bits : {16u, 32u}) {
        EXPECT_TRUE(
            (drawSameFrames<CrossfadeTransition, reference::CrossfadeReference>(1024, 768, bits, 1024 * bits / 8 + 64,
                                                                                1000, times, 1, 7 + bits)));
        EXPECT_TRUE(
            (drawSameFrames<FadeBlackTransition, reference::FadeBlackReference>(1021, 70, bits, 4096, 999,
                                                                                {0, 499, 500, 998, 999}, 4, 9 + bits)));
    }
}

TEST(Fades, DurationIsParam1AndTheExtraPresentIsAsked) {
    SurfaceSet set(3, 2, 32);
    PreparedSurfaces surfaces(set, 2345, 77, false);
    CrossfadeTransition crossfade;
    crossfade.prepare(surfaces.context());
    EXPECT_EQ(crossfade.duration(surfaces.context()), 2345u);
    FadeBlackTransition fade;
    fade.prepare(surfaces.context());
    EXPECT_EQ(fade.duration(surfaces.context()), 2345u);
    static_assert(CrossfadeTransition::kPresentsAfterFinalCopy && FadeBlackTransition::kPresentsAfterFinalCopy);
    static_assert(CrossfadeParams{}.durationMs == 1000 && FadeBlackParams{}.durationMs == 1000);
}

}  // namespace
}  // namespace segue
