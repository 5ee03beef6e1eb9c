#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "clock/clock.h"
#include "common/frame.h"
#include "crossfade/crossfade.h"
#include "fade_black/fade_black.h"
#include "flip/flip.h"
#include "ripple/ripple.h"
#include "split/split.h"
#include "support/fixtures.h"

// Frames pinned across builds: every transition draws a fixed set of frames through the
// frame loop the plug-ins run, and each call's frames hash to a value written down below.
// The native build, the 32-bit Linux build and both Windows builds must all arrive at
// these same values, so a build whose code generation or arithmetic draws a single byte
// differently fails here even though it agrees with itself.

namespace segue {
namespace {

using testing::ScriptedClock;
using testing::SurfaceSet;

// FNV-1a, 64 bits: simple enough to be the same everywhere, written out so that no
// library's hash can change under the table.
class Fnv1a64 {
public:
    void add(const uint8_t* bytes, size_t count) {
        for (size_t i = 0; i < count; ++i) {
            value_ ^= bytes[i];
            value_ *= 0x100000001b3ull;
        }
    }
    uint64_t value() const { return value_; }

private:
    uint64_t value_ = 0xcbf29ce484222325ull;
};

// A pixel that varies in every bit from one position to the next: each picture differs
// from the others everywhere, and a blend or a displaced sample shows in the low bits.
uint32_t scrambledPixel(uint32_t x, uint32_t y, uint32_t picture) {
    uint32_t v = x * 0x9E3779B1u ^ y * 0x85EBCA77u ^ (picture + 1) * 0xC2B2AE3Du;
    v ^= v >> 15;
    v *= 0x2C1B3C6Du;
    v ^= v >> 12;
    return v;
}

enum class Effect { FlipBlack, FlipWhite, Ripple, Clock, Split, Crossfade, FadeBlack };

struct PinnedCall {
    const char* name;
    Effect effect;
    uint32_t param1;
    uint32_t param2;
    uint32_t durationMs;
};

struct Layout {
    uint32_t width;
    uint32_t height;
    uint32_t padBytes;  // past each row's pixels rounded up to 4 bytes; a multiple of 4
};

// The rectangle 3,2 to 60,30 is cut to the 7x5 surface; the whole-surface rectangle
// keeps its waves expanding. The fades' odd duration leaves remainders in every weight, and
// their param2 is not theirs to read.
const PinnedCall kCalls[] = {
    {"flip_black", Effect::FlipBlack, 1000, 0, 1000},
    {"flip_black_near", Effect::FlipBlack, 900, 35, 900},
    {"flip_white", Effect::FlipWhite, 1000, 0, 1000},
    {"ripple_rect", Effect::Ripple, 3 * 1000 + 2, 60 * 1000 + 30, 4000},
    {"ripple_whole_expanding", Effect::Ripple, 0, 1000000 + 999 * 1000 + 999, 4000},
    {"clock", Effect::Clock, 1500, 0, 1500},
    {"split", Effect::Split, 1000, 100, 1000},
    {"split_steep", Effect::Split, 700, 37, 700},
    {"crossfade", Effect::Crossfade, 1000, 0, 1000},
    {"crossfade_odd", Effect::Crossfade, 777, 0xFFFFFFFFu, 777},
    {"fade_black", Effect::FadeBlack, 1000, 0, 1000},
    {"fade_black_odd", Effect::FadeBlack, 777, 0xFFFFFFFFu, 777},
};

// Odd sizes; the wider one is wide enough for the vector forms' groups and runs, with a
// padded pitch.
const Layout kLayouts[] = {{7, 5, 0}, {97, 41, 12}, {130, 9, 4}};

// Early, middle and late frames, the last ones at and past the duration.
std::vector<uint32_t> frameTimes(uint32_t durationMs) {
    return {0,
            1,
            durationMs / 7,
            durationMs / 3,
            durationMs / 2,
            durationMs * 4 / 5,
            durationMs - 1,
            durationMs,
            durationMs + durationMs / 4};
}

// Readings that make the frame loop draw exactly the listed frames: the start tick 0,
// then for each frame a test reading of 0 and its elapsed time, then the end of time.
std::vector<uint32_t> clockReadings(const std::vector<uint32_t>& times) {
    std::vector<uint32_t> readings{0};
    for (const uint32_t t : times) {
        readings.push_back(0);
        readings.push_back(t);
    }
    readings.push_back(0xFFFFFFFFu);
    return readings;
}

// Plays one call and hashes the whole work surface, padding included, at every present.
template <class Transition>
uint64_t hashOfFrames(Transition transition, const PinnedCall& setup, uint32_t bitsPerPixel, const Layout& layout) {
    const uint32_t pitch = (layout.width * (bitsPerPixel / 8) + 3) / 4 * 4 + layout.padBytes;
    SurfaceSet set(layout.width, layout.height, bitsPerPixel, pitch);
    testing::paint(set.from, [](uint32_t x, uint32_t y) { return scrambledPixel(x, y, 0); });
    testing::paint(set.to, [](uint32_t x, uint32_t y) { return scrambledPixel(x, y, 1); });
    testing::paint(set.work, [](uint32_t x, uint32_t y) { return scrambledPixel(x, y, 2); });
    testing::paintPadding(set.work, 0x5A);

    Fnv1a64 hash;
    size_t presents = 0;
    set.screen.onBlt([&] {
        hash.add(set.work.pixels(), set.work.memory().size());
        ++presents;
    });
    int32_t running = 1;
    const EffectCall call{&set.screen, &set.work, &set.from, &set.to, setup.param1, setup.param2, &running, nullptr};
    const std::vector<uint32_t> times = frameTimes(setup.durationMs);
    playEffect(transition, call, ScriptedClock(clockReadings(times)));
    // Every listed frame presented once (the clock, the split and the fades once more at the end).
    EXPECT_GE(presents, times.size()) << setup.name;
    return hash.value();
}

uint64_t hashOfFrames(const PinnedCall& setup, uint32_t bitsPerPixel, const Layout& layout) {
    switch (setup.effect) {
        case Effect::FlipBlack: return hashOfFrames(FlipTransition(false), setup, bitsPerPixel, layout);
        case Effect::FlipWhite: return hashOfFrames(FlipTransition(true), setup, bitsPerPixel, layout);
        case Effect::Ripple: return hashOfFrames(RippleTransition{}, setup, bitsPerPixel, layout);
        case Effect::Clock: return hashOfFrames(ClockTransition{}, setup, bitsPerPixel, layout);
        case Effect::Split: return hashOfFrames(SplitTransition{}, setup, bitsPerPixel, layout);
        case Effect::Crossfade: return hashOfFrames(CrossfadeTransition{}, setup, bitsPerPixel, layout);
        case Effect::FadeBlack: return hashOfFrames(FadeBlackTransition{}, setup, bitsPerPixel, layout);
    }
    return 0;
}

std::string caseName(const PinnedCall& setup, uint32_t bitsPerPixel, const Layout& layout) {
    return std::string(setup.name) + " " + std::to_string(bitsPerPixel) + " " + std::to_string(layout.width) + "x" +
           std::to_string(layout.height) + "+" + std::to_string(layout.padBytes);
}

// The committed hashes. A change to any transition's frames shows here; a deliberate one
// is committed with the new values the failure prints.
const std::map<std::string, uint64_t> kPinnedHashes = {
    {"flip_black 16 7x5+0", 0xcbccb773d8cf33caull},
    {"flip_black 16 97x41+12", 0x6e0d3dfe0f0b4652ull},
    {"flip_black 16 130x9+4", 0x59253de1ff9bed00ull},
    {"flip_black 32 7x5+0", 0xeab9b9984232bbdfull},
    {"flip_black 32 97x41+12", 0x80aa949ae390adc9ull},
    {"flip_black 32 130x9+4", 0xa8c969d0363e4121ull},
    {"flip_black_near 16 7x5+0", 0x74a53d2130bfd5dbull},
    {"flip_black_near 16 97x41+12", 0x9bdb13d05d772430ull},
    {"flip_black_near 16 130x9+4", 0x078496ff7dc191d3ull},
    {"flip_black_near 32 7x5+0", 0x54c6307ae1c80eeaull},
    {"flip_black_near 32 97x41+12", 0x1200e2d4f6c415b8ull},
    {"flip_black_near 32 130x9+4", 0x5d03c61a7c88ac2aull},
    {"flip_white 16 7x5+0", 0x72ef84242852fedcull},
    {"flip_white 16 97x41+12", 0x1912f78b3cc62020ull},
    {"flip_white 16 130x9+4", 0xd6d3f9bceeb492a6ull},
    {"flip_white 32 7x5+0", 0x9dfee51e473865a3ull},
    {"flip_white 32 97x41+12", 0x3b82817fe5e9c0adull},
    {"flip_white 32 130x9+4", 0x3269d6654878632dull},
    {"ripple_rect 16 7x5+0", 0xb33c2b381be7f1fcull},
    {"ripple_rect 16 97x41+12", 0xf91f1535d7fcb338ull},
    {"ripple_rect 16 130x9+4", 0x86274e4eeadf4816ull},
    {"ripple_rect 32 7x5+0", 0x77c7a8f863514144ull},
    {"ripple_rect 32 97x41+12", 0xdab2af8b985ae72eull},
    {"ripple_rect 32 130x9+4", 0x9e22809db7335e94ull},
    {"ripple_whole_expanding 16 7x5+0", 0xcce1bf81beac5d40ull},
    {"ripple_whole_expanding 16 97x41+12", 0xbbcf6dcf22fbad2eull},
    {"ripple_whole_expanding 16 130x9+4", 0xbffe712342893583ull},
    {"ripple_whole_expanding 32 7x5+0", 0xc025d18db6f84519ull},
    {"ripple_whole_expanding 32 97x41+12", 0xec4b6c5e1c2a81d7ull},
    {"ripple_whole_expanding 32 130x9+4", 0x30cdf6edc8674735ull},
    {"clock 16 7x5+0", 0xeccd276f1ab40ecaull},
    {"clock 16 97x41+12", 0x5cf09df83d3e49aeull},
    {"clock 16 130x9+4", 0xad1a697a57a201a6ull},
    {"clock 32 7x5+0", 0xd22ca99f7d23962full},
    {"clock 32 97x41+12", 0x0dc2a952f5d69e51ull},
    {"clock 32 130x9+4", 0x987455de9c390e9aull},
    {"split 16 7x5+0", 0x467316f5d3c68f81ull},
    {"split 16 97x41+12", 0xdbc63f7ab84e7efeull},
    {"split 16 130x9+4", 0x2b28afddab77d73dull},
    {"split 32 7x5+0", 0xa6e223d28599ea42ull},
    {"split 32 97x41+12", 0x047dec46033ffb0cull},
    {"split 32 130x9+4", 0x229cb6aab91e26b3ull},
    {"split_steep 16 7x5+0", 0x9ce856d137331276ull},
    {"split_steep 16 97x41+12", 0x0d2d9196ae64f770ull},
    {"split_steep 16 130x9+4", 0x8218350b444b2705ull},
    {"split_steep 32 7x5+0", 0xe3e28c2a5a1e2e60ull},
    {"split_steep 32 97x41+12", 0x623901ecd509abe3ull},
    {"split_steep 32 130x9+4", 0x755537e7f40eb4ffull},
    {"crossfade 16 7x5+0", 0x44c0dee670b7a7baull},
    {"crossfade 16 97x41+12", 0xc02143dcf1f30c1dull},
    {"crossfade 16 130x9+4", 0x514619ae76b6c23eull},
    {"crossfade 32 7x5+0", 0xb34f088e34b4d893ull},
    {"crossfade 32 97x41+12", 0xdb75db021276ce6full},
    {"crossfade 32 130x9+4", 0x26c6e7ed718c4797ull},
    {"crossfade_odd 16 7x5+0", 0xfbe4e7171abbacb4ull},
    {"crossfade_odd 16 97x41+12", 0xce6d61559568c559ull},
    {"crossfade_odd 16 130x9+4", 0x2cad2d42a8e7bcfaull},
    {"crossfade_odd 32 7x5+0", 0x5c37cfcde2b04a4aull},
    {"crossfade_odd 32 97x41+12", 0x22553ef13e7eda14ull},
    {"crossfade_odd 32 130x9+4", 0x3f629588c39ffb43ull},
    {"fade_black 16 7x5+0", 0xdc39ff4ff6c17538ull},
    {"fade_black 16 97x41+12", 0xe0f3ef21d8e608cdull},
    {"fade_black 16 130x9+4", 0xf8d8d481fb0c2234ull},
    {"fade_black 32 7x5+0", 0xfc8a64f55922671full},
    {"fade_black 32 97x41+12", 0x18d673666a1cd65bull},
    {"fade_black 32 130x9+4", 0x587e3d3d0bb2173dull},
    {"fade_black_odd 16 7x5+0", 0x66ee3822463fa498ull},
    {"fade_black_odd 16 97x41+12", 0x9d9ba21e7b18c0adull},
    {"fade_black_odd 16 130x9+4", 0xe87e9d699f051234ull},
    {"fade_black_odd 32 7x5+0", 0x5fb49de3fb5078f1ull},
    {"fade_black_odd 32 97x41+12", 0x165fb3bd80e7c7b9ull},
    {"fade_black_odd 32 130x9+4", 0xd620f8bf80c83c10ull},
};

TEST(PinnedFrames, EveryBuildDrawsTheCommittedFrames) {
    for (const PinnedCall& setup : kCalls) {
        for (const uint32_t bits : {16u, 32u}) {
            for (const Layout& layout : kLayouts) {
                const std::string name = caseName(setup, bits, layout);
                const uint64_t hash = hashOfFrames(setup, bits, layout);
                char line[128];
                std::snprintf(line, sizeof line, "{\"%s\", 0x%016llxull},", name.c_str(),
                              static_cast<unsigned long long>(hash));
                const auto pinned = kPinnedHashes.find(name);
                if (pinned == kPinnedHashes.end()) {
                    ADD_FAILURE() << "no committed hash for " << name << "; drawn: " << line;
                } else {
                    EXPECT_EQ(pinned->second, hash) << "drawn: " << line;
                }
            }
        }
    }
}

}  // namespace
}  // namespace segue
