// The ripple over whole pictures far larger than the screens it was first drawn on, and
// what such a transition holds in memory. Native builds only: under an emulator or the
// sanitizers the pixel-by-pixel frames these compare with take minutes.

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <vector>

#include "common/frame.h"
#include "ripple/ripple.h"
#include "support/fixtures.h"
#include "support/random.h"

namespace {

// Every operator new of this program, counted, so that a test can say what a step
// allocated.
std::atomic<uint64_t> allocatedBytes{0};
std::atomic<uint64_t> allocations{0};

void* countedAllocation(std::size_t bytes) {
    allocatedBytes += bytes;
    ++allocations;
    return std::malloc(bytes == 0 ? 1 : bytes);
}

}  // namespace

void* operator new(std::size_t bytes) {
    void* p = countedAllocation(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new[](std::size_t bytes) {
    void* p = countedAllocation(bytes);
    if (p == nullptr) throw std::bad_alloc();
    return p;
}
void* operator new(std::size_t bytes, const std::nothrow_t&) noexcept { return countedAllocation(bytes); }
void* operator new[](std::size_t bytes, const std::nothrow_t&) noexcept { return countedAllocation(bytes); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }

namespace segue {
namespace {

using testing::PreparedSurfaces;
using testing::Random;
using testing::SurfaceSet;

// Pictures of random pixels: a sample taken from the wrong place shows.
void paintRandomPictures(SurfaceSet& set, uint64_t seed) {
    Random random(seed);
    for (MemorySurface* surface : {&set.from, &set.to, &set.work}) {
        testing::paint(*surface, [&random](uint32_t, uint32_t) { return static_cast<uint32_t>(random.next()); });
    }
}

struct WholePictureCase {
    uint32_t width, height;
};

// The rows and columns past those a 64 MB table of every distance served: a wide picture
// a little over 3000 columns and a tall one of 6000 rows.
TEST(LargeRipple, WholePicturesMatchThePixelByPixelFramesInEveryFormAndPixelSize) {
    const WholePictureCase cases[] = {{3300, 1900}, {900, 6000}};
    for (const WholePictureCase& c : cases) {
        for (const uint32_t bits : {16u, 32u}) {
            SurfaceSet fast(c.width, c.height, bits);
            SurfaceSet plain(c.width, c.height, bits);
            paintRandomPictures(fast, c.width + bits);
            paintRandomPictures(plain, c.width + bits);
            PreparedSurfaces fastSurfaces(fast, 0, 0, RippleTransition::kUsesRowTables);
            PreparedSurfaces plainSurfaces(plain, 0, 0, RippleTransition::kUsesRowTables);
            const RippleParams whole{0, 0, c.width, c.height, false};
            RippleTransition ripple;
            ripple.prepare(fastSurfaces.context(), whole);
            ASSERT_TRUE(ripple.drawsFromPlan()) << c.width << "x" << c.height;
            RippleTransition pixelByPixel;
            pixelByPixel.planByteLimit = 0;
            pixelByPixel.prepare(plainSurfaces.context(), whole);
            ASSERT_FALSE(pixelByPixel.drawsFromPlan());
            // Waves still running in, the whole disc moving, and the fade nearly done.
            for (const uint32_t ms : {700u, 2500u, 3990u}) {
                renderFrameAtDepth(ripple, fastSurfaces.context(), ms);
                renderFrameAtDepth(pixelByPixel, plainSurfaces.context(), ms);
                ASSERT_TRUE(testing::samePixels(fast.work, plain.work))
                    << c.width << "x" << c.height << " at " << bits << " bits, " << ms << " ms";
            }
        }
    }
}

// The context of a surface of this size, with no pixels: enough to prepare a call.
EffectContext contextOfSize(uint32_t width, uint32_t height, uint32_t bits) {
    EffectContext context;
    context.width = width;
    context.height = height;
    context.bitsPerPixel = bits;
    context.stride = width * (bits / 8);
    return context;
}

// What a ripple over a whole picture allocates when it is prepared: what grows with the
// picture's side (a row of moves, samples and words per share, and a word per row), and,
// where the vector forms draw, one copy of a wedge of both pictures, about
// ripple::kWedgeBytes whatever the picture.
TEST(LargeRipple, PreparingAWholePictureAllocatesItsRowsAndOneWedgeCopy) {
    struct SizeCase {
        uint32_t width, height;
        uint64_t allowedRowBytes;
    };
    const SizeCase cases[] = {{7680, 4320, uint64_t{1} << 20}, {16384, 16384, uint64_t{2} << 20}};
    for (const SizeCase& c : cases) {
        const EffectContext context = contextOfSize(c.width, c.height, 32);
        RippleTransition ripple;
        const uint64_t before = allocatedBytes;
        ripple.prepare(context, RippleParams{0, 0, c.width, c.height, true});
        const uint64_t allocated = allocatedBytes - before;
        EXPECT_TRUE(ripple.drawsFromPlan()) << c.width << "x" << c.height;
        // The copy holds a wedge's pixels blended once: half the bytes of both pictures.
        const uint64_t allowedCopyBytes = ripple.form >= VectorForm::Avx2 ? ripple::kWedgeBytes * 3 / 4 : 0;
        EXPECT_LE(allocated, c.allowedRowBytes + allowedCopyBytes) << c.width << "x" << c.height;
    }
}

// Drawing allocates nothing, on the largest pictures too.
TEST(LargeRipple, AnEightKFrameAllocatesNothing) {
    SurfaceSet set(7680, 4320, 16);
    paintRandomPictures(set, 8);
    PreparedSurfaces surfaces(set, 0, 0, RippleTransition::kUsesRowTables);
    RippleTransition ripple;
    ripple.prepare(surfaces.context(), RippleParams{0, 0, 7680, 4320, false});
    ASSERT_TRUE(ripple.drawsFromPlan());
    const uint64_t before = allocations;
    renderFrameAtDepth(ripple, surfaces.context(), 2500);
    EXPECT_EQ(allocations - before, 0u);
}

}  // namespace
}  // namespace segue
