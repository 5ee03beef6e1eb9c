// The transitions as the plug-ins build them against their plain forms in reference/:
// the same frames, byte for byte, padding included, on seeded random cases and on the
// worked examples.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "clock/clock.h"
#include "common/cpu_features.h"
#include "common/frame.h"
#include "flip/flip.h"
#include "reference/clock_reference.h"
#include "reference/flip_reference.h"
#include "reference/ripple_reference.h"
#include "reference/split_reference.h"
#include "ripple/ripple.h"
#include "split/split.h"
#include "support/fixtures.h"
#include "support/random.h"
#include "support/vector_forms.h"

#if !defined(_WIN32)
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::SurfaceSet;

using testing::Random;

// One call's surfaces and parameters, and the elapsed times of its frames, in order.
struct CallCase {
    uint32_t width;
    uint32_t height;
    uint32_t bitsPerPixel;
    uint32_t pitch;
    uint32_t param1;
    uint32_t param2;
    std::vector<uint32_t> times;

    std::string describe() const {
        // Appended piece by piece: one long chain of + draws a false -Wrestrict from g++ 12.
        std::string text = std::to_string(width);
        for (const auto& [label, value] : {std::pair<const char*, uint32_t>{"x", height},
                                           {"@", bitsPerPixel},
                                           {" pitch ", pitch},
                                           {" param1 ", param1},
                                           {" param2 ", param2}}) {
            text += label;
            text += std::to_string(value);
        }
        text += " frames";
        for (const uint32_t ms : times) {
            text += ' ';
            text += std::to_string(ms);
        }
        return text;
    }
};

void fillRandom(MemorySurface& surface, Random& random) {
    for (uint8_t& byte : surface.memory()) byte = static_cast<uint8_t>(random.next());
}

// Where two work surfaces first differ, as row and byte within the row.
std::string firstDifference(const MemorySurface& a, const MemorySurface& b) {
    for (size_t i = 0; i < a.memory().size(); ++i) {
        if (a.memory()[i] != b.memory()[i]) {
            return "row " + std::to_string(i / a.pitch()) + " byte " + std::to_string(i % a.pitch());
        }
    }
    return "nowhere";
}

// Draws the case's frames with both forms on identical surfaces (random pictures and a
// random work surface, padding included) and compares the whole memory after every frame.
// prepareBoth(optimised, reference, fastContext, plainContext) prepares the two; by
// default each from the context alone.
struct PrepareFromContext {
    template <class Optimised, class Reference>
    void operator()(Optimised& optimised, Reference& reference, const EffectContext& fast,
                    const EffectContext& plain) const {
        optimised.prepare(fast);
        reference.prepare(plain);
    }
};

template <class Optimised, class Reference, class Prepare = PrepareFromContext>
::testing::AssertionResult drawSameFrames(const CallCase& c, Optimised optimised, Reference reference, uint64_t seed,
                                          Prepare prepareBoth = {}) {
    Random random(seed);
    SurfaceSet fast(c.width, c.height, c.bitsPerPixel, c.pitch);
    SurfaceSet plain(c.width, c.height, c.bitsPerPixel, c.pitch);
    fillRandom(fast.work, random);
    fillRandom(fast.from, random);
    fillRandom(fast.to, random);
    plain.work.memory() = fast.work.memory();
    plain.from.memory() = fast.from.memory();
    plain.to.memory() = fast.to.memory();
    PreparedSurfaces fastSurfaces(fast, c.param1, c.param2, Optimised::kUsesRowTables);
    PreparedSurfaces plainSurfaces(plain, c.param1, c.param2, Reference::kUsesRowTables);
    // Surfaces the frame refuses (no memory at all, for one) never reach a transition.
    if (!fastSurfaces.drawable()) return ::testing::AssertionSuccess();
    prepareBoth(optimised, reference, fastSurfaces.context(), plainSurfaces.context());
    for (const uint32_t ms : c.times) {
        renderFrameAtDepth(optimised, fastSurfaces.context(), ms);
        renderFrameAtDepth(reference, plainSurfaces.context(), ms);
        if (fast.work.memory() != plain.work.memory()) {
            return ::testing::AssertionFailure() << "frame at " << ms << " ms differs at "
                                                 << firstDifference(fast.work, plain.work) << ": " << c.describe();
        }
    }
    if (fast.from.memory() != plain.from.memory() || fast.to.memory() != plain.to.memory()) {
        return ::testing::AssertionFailure() << "a picture was written: " << c.describe();
    }
    return ::testing::AssertionSuccess();
}

// Mostly small surfaces, where every edge is near; now and then a big one.
void pickSurface(Random& random, CallCase& c, uint32_t maxWidth, uint32_t maxHeight) {
    const bool big = random.oneIn(16);
    c.width =
        random.pick<uint32_t>({0, 1, 1, 2, 3, 5}) + (random.oneIn(2) ? 0 : random.between(0, big ? maxWidth : 70));
    c.height = random.pick<uint32_t>({0, 1, 1, 2, 3}) + (random.oneIn(2) ? 0 : random.between(0, big ? maxHeight : 50));
    if (random.oneIn(12)) c.width = 0;
    if (random.oneIn(12)) c.height = 0;
    c.bitsPerPixel = random.oneIn(2) ? 16 : 32;
    const uint32_t rowBytes = (c.width * (c.bitsPerPixel / 8) + 3) & ~3u;
    c.pitch = rowBytes;
    if (random.oneIn(3)) c.pitch += 4 * random.between(1, 9);
    if (random.oneIn(8) && rowBytes <= 4096) c.pitch = 4096;
    if (c.pitch == 0) c.pitch = 4;
}

// Frame times in order: from 0, with small and large steps, some frames late.
std::vector<uint32_t> pickTimes(Random& random, uint32_t duration, uint32_t frames) {
    std::vector<uint32_t> times;
    uint32_t ms = random.oneIn(3) ? 0 : random.below(duration / 2 + 1);
    for (uint32_t i = 0; i < frames; ++i) {
        times.push_back(ms);
        const uint32_t step = random.oneIn(5) ? random.below(duration / 2 + 2) : random.below(duration / 10 + 2);
        ms += step;
    }
    if (random.oneIn(3)) times.push_back(duration + random.below(30));
    return times;
}

constexpr int kRandomCalls = 400;

// The flip's forms under test: the one this run is limited to, or every one this
// processor runs (support/vector_forms.h).
std::vector<FlipTransition::Form> flipFormsHere() { return testing::formsUnderTest(); }

void pickFlipParams(Random& random, CallCase& c) {
    c.param1 = random.pick<uint32_t>({1, 3, 100, 1000, 1000, 2500, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF});
    // Among the distances, ones whose product with the width wraps to 0 or near it.
    c.param2 = random.pick<uint32_t>({0, 0, 1, 20, 100, 100, 250, 1000, 1u << 26, 1u << 30, 1u << 31, 0xFFFFFFFF});
    if (random.oneIn(4)) c.param2 = random.below(2000);
    const uint32_t duration = c.param1 < 100000 ? c.param1 : 3000;
    c.times = pickTimes(random, duration, random.between(1, 6));
    if (random.oneIn(6)) c.times.push_back(duration / 2);
}

// Every form of the flip against the plain reference on the same call; now and then
// without the per-call plan, as when its memory cannot be had.
::testing::AssertionResult flipFormsMatch(const CallCase& c, Random& random) {
    const bool white = random.oneIn(2);
    const bool withoutPlan = random.oneIn(8);
    const uint64_t seed = random.next();
    for (const FlipTransition::Form form : flipFormsHere()) {
        FlipTransition flip(white, form);
        if (withoutPlan) flip.planByteLimit = 0;
        auto result = drawSameFrames(c, std::move(flip), reference::FlipReference{.fillAllBitsSet = white}, seed);
        if (!result) return result << " (form " << static_cast<int>(form) << (withoutPlan ? ", no plan)" : ")");
    }
    return ::testing::AssertionSuccess();
}

TEST(OptimisedMatchesReference, FlipOnRandomCalls) {
    Random random(0xF11B);
    for (int i = 0; i < kRandomCalls; ++i) {
        CallCase c{};
        pickSurface(random, c, 4300, 60);  // now and then wider than one strip of columns, or two
        pickFlipParams(random, c);
        ASSERT_TRUE(flipFormsMatch(c, random));
    }
}

// Wide enough that the wider forms take whole groups of columns, with the card's edges,
// the picture's right edge and the rows beyond the picture falling inside them.
TEST(OptimisedMatchesReference, FlipOnRandomMediumCalls) {
    Random random(0xF11B2);
    for (int i = 0; i < kRandomCalls / 2; ++i) {
        CallCase c{};
        pickSurface(random, c, 700, 300);
        c.width = random.between(33, 700);
        c.height = random.between(1, 300);
        const uint32_t rowBytes = (c.width * (c.bitsPerPixel / 8) + 3) & ~3u;
        c.pitch = random.oneIn(3) ? rowBytes + 4 * random.between(1, 9) : rowBytes;
        if (random.oneIn(6) && rowBytes <= 4096) c.pitch = 4096;
        pickFlipParams(random, c);
        if (random.oneIn(2)) c.param1 = random.pick<uint32_t>({1000, 2500});
        ASSERT_TRUE(flipFormsMatch(c, random));
    }
}

// The forms of the ripple's fast path under test, as the ripple's switches name them.
struct RippleForm {
    const char* name;
    VectorForm form;
};

std::vector<RippleForm> rippleFormsHere() {
    std::vector<RippleForm> forms;
    for (const VectorForm form : testing::formsUnderTest()) {
        switch (form) {
            case VectorForm::Simd128:  // the ripple has no form in it: its plain one
            case VectorForm::Plain: forms.push_back({"plain", VectorForm::Plain}); break;
            case VectorForm::Avx2: forms.push_back({"vector", VectorForm::Avx2}); break;
            case VectorForm::Avx512: forms.push_back({"vector, AVX-512 steps", VectorForm::Avx512}); break;
        }
    }
    return forms;
}

RippleTransition rippleIn(const RippleForm& form) {
    RippleTransition ripple;
    ripple.form = form.form;
    return ripple;
}

TEST(OptimisedMatchesReference, RippleOnRandomCalls) {
    const std::vector<RippleForm> forms = rippleFormsHere();
    Random random(0x817713);
    for (int i = 0; i < kRandomCalls; ++i) {
        CallCase c{};
        pickSurface(random, c, 300, 220);
        if (random.oneIn(40)) {
            c.width = random.between(900, 999);
            c.height = random.between(900, 999);
        }
        // A rectangle inside the surface, or reaching past it, or empty or inverted.
        uint32_t left = random.below(c.width + 3);
        uint32_t top = random.below(c.height + 3);
        uint32_t right = left + random.below(c.width + 4);
        uint32_t bottom = top + random.below(c.height + 4);
        if (random.oneIn(3)) {
            left = 0;
            top = 0;
            right = c.width;
            bottom = c.height;
        }
        if (random.oneIn(10)) std::swap(left, right);
        right = std::min(right, 999u);
        bottom = std::min(bottom, 999u);
        top = std::min(top, 999u);
        c.param1 = left * 1000 + top;
        if (random.oneIn(30)) c.param1 = 1000000 + random.below(5000);
        c.param2 = right * 1000 + bottom + (random.oneIn(2) ? 1000000 * random.between(1, 3) : 0);
        c.times = pickTimes(random, 4000, random.between(1, 5));
        if (random.oneIn(5))
            c.times.push_back(random.pick<uint32_t>({1609, 1610, 2000, 2500, 3999, 4000, 4010, 0xFFFFFFFF}));
        // Now and then without the per-call row plan, as when their memory cannot be had.
        const bool withoutTables = random.oneIn(4);
        const uint64_t seed = random.next();
        // Every form on the same surfaces.
        for (const RippleForm& form : forms) {
            RippleTransition ripple = rippleIn(form);
            if (withoutTables) ripple.planByteLimit = 0;
            ASSERT_TRUE(drawSameFrames(c, std::move(ripple), reference::RippleReference{}, seed)) << form.name;
        }
    }
}

// A rectangle handed over unpacked, its corners anywhere in the 32-bit range.
struct UnpackedRippleCase {
    uint32_t width, height, bitsPerPixel;
    RippleParams rectangle;
    std::vector<uint32_t> times;
};

::testing::AssertionResult rippleFormsMatchUnpacked(const UnpackedRippleCase& u, uint64_t seed) {
    const CallCase c{u.width, u.height, u.bitsPerPixel, 0, 0, 0, u.times};
    const RippleParams& r = u.rectangle;
    const auto prepareBoth = [&r](RippleTransition& optimised, reference::RippleReference& plain,
                                  const EffectContext& fast, const EffectContext& slow) {
        optimised.prepare(fast, r);
        plain.prepare(slow, reference::RippleParams{r.left, r.top, r.right, r.bottom, r.keepExpanding});
    };
    for (const RippleForm& form : rippleFormsHere()) {
        auto result = drawSameFrames(c, rippleIn(form), reference::RippleReference{}, seed, prepareBoth);
        if (!result) {
            return result << " (" << form.name << ", rectangle " << r.left << "," << r.top << "," << r.right << ","
                          << r.bottom << ")";
        }
    }
    return ::testing::AssertionSuccess();
}

// Drawn areas wider and taller than packed corners reach, rectangles past the surface,
// and corners so far out that the centre, the radius and the displacements leave the
// 32-bit range (those calls draw pixel by pixel, reading the nearest pixel on the surface).
TEST(OptimisedMatchesReference, RippleOnUnpackedRectangles) {
    constexpr uint32_t kFar = 4000000000u;
    const std::vector<UnpackedRippleCase> cases = {
        {1920, 1080, 32, {0, 0, 1920, 1080, true}, {1300, 2500}},
        {1920, 1080, 16, {0, 0, 1920, 1080, false}, {2500}},
        {1203, 1001, 16, {5, 3, 1203, 1001, true}, {900, 3100}},
        {1101, 1031, 32, {100, 40, 2400, 1500, false}, {1700, 2600}},
        {1031, 17, 32, {1000, 0, 3000, 17, true}, {2000, 3500}},
        {1030, 20, 16, {0, 0, kFar, 30, true}, {1000, 2900}},
        {40, 30, 32, {0, 0, UINT32_MAX, UINT32_MAX, true}, {1000, 2600}},
        {40, 30, 16, {3, kFar, 30, UINT32_MAX, false}, {2000}},
        {37, 29, 16, {kFar, 2, UINT32_MAX, 20, true}, {2000}},
    };
    for (size_t i = 0; i < cases.size(); ++i) ASSERT_TRUE(rippleFormsMatchUnpacked(cases[i], 0x5EED + i));
    Random random(0xB16);
    for (int i = 0; i < 12; ++i) {
        UnpackedRippleCase u{random.between(1000, 1300), random.between(2, 1100), random.oneIn(2) ? 16u : 32u, {}, {}};
        u.rectangle.left = random.below(u.width);
        u.rectangle.top = random.below(u.height);
        u.rectangle.right = u.rectangle.left + random.between(1, 1600);
        u.rectangle.bottom = u.rectangle.top + random.between(1, 1200);
        u.rectangle.keepExpanding = random.oneIn(2);
        u.times = pickTimes(random, 4000, random.between(1, 2));
        ASSERT_TRUE(rippleFormsMatchUnpacked(u, random.next()));
    }
}

TEST(OptimisedMatchesReference, ClockOnRandomCalls) {
    Random random(0xC10C);
    for (int i = 0; i < kRandomCalls; ++i) {
        CallCase c{};
        pickSurface(random, c, 500, 400);
        c.param1 = random.pick<uint32_t>({1, 2, 3, 7, 60, 100, 1000, 1500, 0x7FFFFFFF, 0xFFFFFFFF});
        const uint32_t duration = c.param1 < 100000 ? c.param1 : 3000;
        c.times = pickTimes(random, duration, random.between(1, 12));
        ASSERT_TRUE(drawSameFrames(c, ClockTransition{}, reference::ClockReference{}, random.next()));
    }
}

TEST(OptimisedMatchesReference, SplitOnRandomCalls) {
    Random random(0x5B117);
    for (int i = 0; i < kRandomCalls; ++i) {
        CallCase c{};
        pickSurface(random, c, 500, 400);
        c.param1 = random.pick<uint32_t>({1, 2, 100, 1000, 1000, 0x7FFFFFFF, 0xFFFFFFFF});
        c.param2 = random.pick<uint32_t>({0, 4, 5, 100, 100, 2000, 2001, 1u << 31, 0xFFFFFFFF});
        if (random.oneIn(3)) c.param2 = random.below(2100);
        const uint32_t duration = c.param1 < 100000 ? c.param1 : 3000;
        c.times = pickTimes(random, duration, random.between(1, 6));
        ASSERT_TRUE(drawSameFrames(c, SplitTransition{}, reference::SplitReference{}, random.next()));
    }
}

// The worked examples, in both pixel sizes and with a padded pitch.
struct WorkedExample {
    uint32_t width, height, param1, param2;
    std::vector<uint32_t> times;
};

// makeOptimised gives a fresh transition, in the form under test, for every case.
template <class Reference, class MakeOptimised>
void expectWorkedExamplesMatch(const std::vector<WorkedExample>& examples, MakeOptimised makeOptimised) {
    uint64_t seed = 1;
    for (const WorkedExample& e : examples) {
        for (const uint32_t bits : {16u, 32u}) {
            const uint32_t rowBytes = (e.width * (bits / 8) + 3) & ~3u;
            for (const uint32_t pitch : {rowBytes, rowBytes + 12}) {
                const CallCase c{e.width, e.height, bits, pitch, e.param1, e.param2, e.times};
                EXPECT_TRUE(drawSameFrames(c, makeOptimised(), Reference{}, ++seed));
            }
        }
    }
}

TEST(OptimisedMatchesReference, FlipWorkedExamples) {
    const std::vector<WorkedExample> examples = {
        {640, 480, 1000, 100, {0, 100, 400, 500, 600, 1000}},
        {640, 480, 1000, 20, {300}},
        {641, 479, 1000, 0, {0, 499, 500, 1003}},
    };
    for (const FlipTransition::Form form : flipFormsHere()) {
        SCOPED_TRACE("form " + std::to_string(static_cast<int>(form)));
        expectWorkedExamplesMatch<reference::FlipReference>(examples, [form] { return FlipTransition(false, form); });
    }
}

// The tallest pictures the frame draws: the AVX-512 form holds the source rows of
// 16-bit pixels as 16-bit lanes, and every row number must still fit.
TEST(OptimisedMatchesReference, FlipOnTheTallestPictures) {
    for (const uint32_t bits : {16u, 32u}) {
        const uint32_t width = 64;
        const CallCase c{width, kMaxTableRows, bits, width * bits / 8, 1000, 100, {0, 150, 300, 450, 600, 850}};
        SurfaceSet surfaces(c.width, c.height, c.bitsPerPixel, c.pitch);
        ASSERT_TRUE(PreparedSurfaces(surfaces, c.param1, c.param2, FlipTransition::kUsesRowTables).drawable());
        for (const FlipTransition::Form form : flipFormsHere()) {
            EXPECT_TRUE(drawSameFrames(c, FlipTransition(false, form), reference::FlipReference{}, 7))
                << "form " << static_cast<int>(form);
        }
    }
}

TEST(OptimisedMatchesReference, RippleWorkedExamples) {
    const std::vector<WorkedExample> examples = {
        {120, 90, 10 * 1000 + 5, 110 * 1000 + 85, {0, 1000, 1609, 1610, 2000, 3000, 3999, 4000, 4010}},
        {120, 90, 10 * 1000 + 5, 1000000 + 110 * 1000 + 85, {0, 2000, 2500, 4000}},
        {101, 77, 0, 101 * 1000 + 77, {2500}},
        {60, 40, 0, 1000000, {2000}},
        // The largest rectangle: rows of many whole vectors, samples far from their pixels.
        {999, 999, 0, 999 * 1000 + 999, {2500}},
    };
    for (const RippleForm& form : rippleFormsHere()) {
        SCOPED_TRACE(form.name);
        expectWorkedExamplesMatch<reference::RippleReference>(examples, [&form] { return rippleIn(form); });
    }
}

TEST(OptimisedMatchesReference, ClockWorkedExamples) {
    expectWorkedExamplesMatch<reference::ClockReference>(
        {
            {40, 24, 1000, 0, {0, 100, 240, 250, 300, 500, 600, 750, 900, 1000}},
            {41, 25, 1000, 0, {0, 250, 500, 750, 1000, 1001}},
            {40, 24, 1000, 0, {600}},
            {1, 1, 10, 0, {0, 3, 6, 9}},
            // At 112 ms of 2^31 - 1 the hand is a hair from 12 o'clock, its tangent about
            // -1.1e9: in the next frame's quarter 2 or 4 spans, dx times it wraps.
            {64, 48, 0x7FFFFFFF, 0, {112, 600000000}},
            {64, 48, 0x7FFFFFFF, 0, {112, 1700000000}},
            // Wide enough that quarters 2 and 4 take their columns in more than one strip.
            {2100, 9, 1000, 0, {0, 300, 400, 500, 800, 900, 1000}},
        },
        [] { return ClockTransition{}; });
}

TEST(OptimisedMatchesReference, SplitWorkedExamples) {
    expectWorkedExamplesMatch<reference::SplitReference>(
        {
            {800, 600, 1000, 100, {1, 300, 400, 600, 699, 999, 1005}},
            {800, 600, 1000, 5, {500}},
            {800, 600, 1000, 2000, {500}},
            {5, 3, 100, 100, {1, 2, 3, 4, 101}},
            {1, 4, 100, 100, {0, 1, 50}},
        },
        [] { return SplitTransition{}; });
}

#if !defined(_WIN32)
// A surface's rows, each ending where a page the program may not touch begins: reading
// or writing one byte past any row's last pixel stops the program. A test of the wide
// forms, whose loads are wider than a pixel. Rows are two pages apart.
class FencedRows {
public:
    static size_t pageBytes() { return static_cast<size_t>(sysconf(_SC_PAGESIZE)); }
    static uint32_t pitch() { return static_cast<uint32_t>(2 * pageBytes()); }

    FencedRows(uint32_t height, size_t rowBytes) {
        const size_t page = pageBytes();
        mappedBytes_ = size_t{height} * 2 * page;
        void* base = mmap(nullptr, mappedBytes_, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (base == MAP_FAILED) return;
        base_ = static_cast<uint8_t*>(base);
        for (uint32_t y = 0; y < height; ++y) {
            if (mprotect(base_ + (size_t{y} * 2 + 1) * page, page, PROT_NONE) != 0) return;
        }
        firstRow_ = base_ + page - rowBytes;
    }
    ~FencedRows() {
        if (base_ != nullptr) munmap(base_, mappedBytes_);
    }
    FencedRows(const FencedRows&) = delete;
    FencedRows& operator=(const FencedRows&) = delete;

    uint8_t* firstRow() const { return firstRow_; }

private:
    uint8_t* base_ = nullptr;
    uint8_t* firstRow_ = nullptr;
    size_t mappedBytes_ = 0;
};

// Draws the case's frames on surfaces (the work surface too) whose every row is fenced.
template <class Transition>
::testing::AssertionResult drawFencedFrames(const CallCase& c, Transition transition, uint64_t seed) {
    if (c.width == 0 || c.height == 0) return ::testing::AssertionSuccess();
    SurfaceSet set(c.width, c.height, c.bitsPerPixel, FencedRows::pitch());
    const size_t rowBytes = size_t{c.width} * (c.bitsPerPixel / 8);
    FencedRows work(c.height, rowBytes), from(c.height, rowBytes), to(c.height, rowBytes);
    Random random(seed);
    for (const FencedRows* rows : {&work, &from, &to}) {
        if (rows->firstRow() == nullptr) return ::testing::AssertionFailure() << "no fenced memory";
        for (uint32_t y = 0; y < c.height; ++y) {
            uint8_t* row = rows->firstRow() + size_t{y} * FencedRows::pitch();
            for (size_t i = 0; i < rowBytes; ++i) row[i] = static_cast<uint8_t>(random.next());
        }
    }
    for (const auto& [surface, rows] :
         {std::pair<MemorySurface*, const FencedRows*>{&set.work, &work}, {&set.from, &from}, {&set.to, &to}}) {
        surface->reportOnLock(
            {rows->firstRow(), static_cast<int32_t>(FencedRows::pitch()), c.width, c.height, c.bitsPerPixel});
    }
    PreparedSurfaces prepared(set, c.param1, c.param2, Transition::kUsesRowTables);
    if (!prepared.drawable()) return ::testing::AssertionFailure() << "refused: " << c.describe();
    transition.prepare(prepared.context());
    for (const uint32_t ms : c.times) renderFrameAtDepth(transition, prepared.context(), ms);
    return ::testing::AssertionSuccess();
}

// Now and then wide enough for whole groups of columns and long row pieces; every row
// fits into one page.
void pickFencedSurface(Random& random, CallCase& c) {
    c.width = random.oneIn(3) ? random.between(1, 9) : random.between(10, 700);
    c.height = random.between(1, 120);
    c.bitsPerPixel = random.oneIn(2) ? 16 : 32;
}

constexpr int kFencedCalls = 60;

TEST(WideFormsStayInside, FlipNeverTouchesPastTheSurfaces) {
    Random random(0xFE7CE);
    for (int i = 0; i < kFencedCalls; ++i) {
        CallCase c{};
        pickFencedSurface(random, c);
        pickFlipParams(random, c);
        if (random.oneIn(2)) c.param1 = 1000;
        const uint64_t seed = random.next();
        for (const FlipTransition::Form form : flipFormsHere()) {
            ASSERT_TRUE(drawFencedFrames(c, FlipTransition(random.oneIn(2), form), seed));
        }
    }
}

TEST(WideFormsStayInside, RippleNeverTouchesPastTheSurfaces) {
    // Early frames, where every pixel samples itself, on 16-bit rows whose right half fills
    // whole vectors: the last pixel of every row is read in a vector, never past it.
    for (const uint32_t width : {2u, 16u, 32u, 48u, 33u}) {
        const CallCase c{width, 5, 16, 0, 0, width * 1000 + 5, {0, 1}};
        for (const RippleForm& form : rippleFormsHere()) {
            ASSERT_TRUE(drawFencedFrames(c, rippleIn(form), width)) << form.name << ", " << width << " columns";
        }
    }
    Random random(0xFE7CF);
    for (int i = 0; i < kFencedCalls; ++i) {
        CallCase c{};
        pickFencedSurface(random, c);
        // The whole surface, or a rectangle reaching past its right and bottom edges.
        const uint32_t reach = random.oneIn(2) ? 0 : random.between(1, 5);
        const uint32_t right = std::min(c.width + reach, 999u);
        const uint32_t bottom = std::min(c.height + reach, 999u);
        c.param1 = 0;
        c.param2 = right * 1000 + bottom;
        c.times = {random.pick<uint32_t>({1000, 1610, 2000, 2500}), random.pick<uint32_t>({3000, 3999, 4000})};
        const uint64_t seed = random.next();
        for (const RippleForm& form : rippleFormsHere()) {
            ASSERT_TRUE(drawFencedFrames(c, rippleIn(form), seed)) << form.name;
        }
    }
}

TEST(WideFormsStayInside, ClockAndSplitNeverTouchPastTheSurfaces) {
    Random random(0xFE7D0);
    for (int i = 0; i < kFencedCalls; ++i) {
        CallCase c{};
        pickFencedSurface(random, c);
        c.param1 = 1000;
        c.param2 = random.pick<uint32_t>({0, 5, 100, 2000});
        c.times = pickTimes(random, 1000, random.between(2, 8));
        ASSERT_TRUE(drawFencedFrames(c, ClockTransition{}, random.next()));
        ASSERT_TRUE(drawFencedFrames(c, SplitTransition{}, random.next()));
    }
}
#endif

}  // namespace
}  // namespace segue
