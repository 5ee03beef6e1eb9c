// The frame's one decision: whatever the three locks report, a transition that it lets
// draw may read every pixel of from and to and write every pixel of work, row by row
// with the stride, and stays inside the surfaces.
#include <cstring>

#include "fuzz/fuzz_host.h"

namespace {

using segue::EffectContext;

// Draws no picture of its own, only touches memory, so a surface smaller than its stride and
// height claim shows up as a bad access.
template <bool kTables, bool kPresentsAfter>
struct TouchEveryPixel {
    static constexpr bool kUsesRowTables = kTables;
    static constexpr bool kPresentsAfterFinalCopy = kPresentsAfter;
    uint32_t durationMs = 0;

    uint32_t duration(const EffectContext&) const { return durationMs; }
    void prepare(const EffectContext&) {}

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t) const {
        // The row length below comes from sizeof(Pixel), so a wrong Pixel would touch the wrong
        // span.
        if (context.bitsPerPixel != sizeof(Pixel) * 8) segue::fuzz::fail("a frame drawn at a depth not 16 or 32");
        // Pixels only, never the padding: 5 pixels at 16 bits touch 10 bytes, even with a stride
        // of 12.
        const size_t rowBytes = size_t{context.width} * sizeof(Pixel);
        for (uint32_t y = 0; y < context.height; ++y) {
            const size_t offset = size_t{y} * context.stride;
            uint8_t* work = context.workBase + offset;
            const uint8_t* from = context.fromBase + offset;
            const uint8_t* to = context.toBase + offset;
            // Without kTables the test stops at once and the row tables are not read.
            if (kTables && (context.workRows[y] != work || context.fromRows[y] != from || context.toRows[y] != to)) {
                segue::fuzz::fail("a row table entry is not its row");
            }
            // Both copies fill the same row, so from and to are each read in full and work ends as
            // to.
            std::memcpy(work, from, rowBytes);
            std::memcpy(work, to, rowBytes);
        }
    }
};

template <bool kTables, bool kPresentsAfter>
void play(const segue::fuzz::HostCase& host, uint32_t durationMs, uint32_t param2, std::vector<uint32_t> ticks) {
    // The duration goes in twice, so that duration() agrees with the param1 played.
    TouchEveryPixel<kTables, kPresentsAfter> transition{durationMs};
    segue::fuzz::playFuzzedCall(transition, host, durationMs, param2, std::move(ticks));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace segue;
    fuzz::FuzzReader in(data, size);
    const fuzz::HostCase host = fuzz::readHostCase(in);
    const bool tables = in.flag();
    const bool presentsAfter = in.flag();
    const uint32_t durationMs = fuzz::readDuration(in);
    const uint32_t param2 = in.u32();
    // Read after the duration, which it takes; reordering these reads changes what a saved input
    // means.
    std::vector<uint32_t> ticks = fuzz::readTicks(in, durationMs);
    // Template arguments must be constants, so each pair of flags needs its own call.
    if (tables) {
        presentsAfter ? play<true, true>(host, durationMs, param2, std::move(ticks))
                      : play<true, false>(host, durationMs, param2, std::move(ticks));
    } else {
        presentsAfter ? play<false, true>(host, durationMs, param2, std::move(ticks))
                      : play<false, false>(host, durationMs, param2, std::move(ticks));
    }
    return 0;
}
