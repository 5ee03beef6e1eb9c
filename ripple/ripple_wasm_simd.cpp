// The ripple's form in WebAssembly's 128-bit SIMD, built only into the module compiled
// with it. Everything here besides the functions of ripple/ripple_forms.h stays inside
// this file.

#include <wasm_simd128.h>

#include <algorithm>
#include <cstdint>

#include "common/wasm_lanes.h"
#include "common/blend_lanes.h"
#include "ripple/ripple_forms.h"
#include "ripple/ripple_sample_lanes.h"

namespace segue::ripple {
namespace {

static_assert(sizeof(void*) == 4, "addresses are worked out in 32-bit lanes");

typedef double Doubles2 __attribute__((vector_size(16)));
typedef int32_t Ints4 __attribute__((vector_size(16)));

// What a row shares across its pixels.
struct VectorRow {
    v128_t row;  // y, in both double lanes
    v128_t lastColumn;
    v128_t lastRow;
    v128_t stride;
    v128_t fromBase;  // the pictures' first bytes: addresses are 32-bit integers here
    v128_t toBase;
    SixteenBitLanes8 toWeight;    // c, in every 16-bit lane
    SixteenBitLanes8 fromWeight;  // 256 - c
};

VectorRow vectorRow(const RowSampling& sampling, int32_t y) {
    return VectorRow{wasm_f64x2_splat(static_cast<double>(y)),
                     wasm_i32x4_splat(sampling.lastColumn),
                     wasm_i32x4_splat(sampling.lastRow),
                     wasm_i32x4_splat(static_cast<int32_t>(sampling.stride)),
                     wasm_i32x4_splat(static_cast<int32_t>(reinterpret_cast<uintptr_t>(sampling.fromBase))),
                     wasm_i32x4_splat(static_cast<int32_t>(reinterpret_cast<uintptr_t>(sampling.toBase))),
                     SixteenBitLanes8{} + static_cast<uint16_t>(sampling.fadeWeight),
                     SixteenBitLanes8{} + static_cast<uint16_t>(256 - sampling.fadeWeight)};
}

// The truncations of two pairs of doubles, in four 32-bit lanes. Every sample's
// coordinate lies inside the 32-bit range (displacementsConvertPlainly), where the
// saturating conversion truncates as the plain one does and never saturates.
v128_t truncatedFour(v128_t low, v128_t high) {
    return wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(low), wasm_i32x4_trunc_sat_f64x2_zero(high), 0, 1, 4, 5);
}

// Where the four pixels x .. x + 3 sample, as byte offsets into the pictures: the plain
// steps' sums, conversions and clamps, side by side. Left of the centre the moves run
// backwards: the four read them from that of x + 3 on, and subtracting a move is adding
// its negation, bit for bit.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
v128_t samplesOfFour(const VectorRow& row, const RowSampling& sampling, int32_t x) {
    const int32_t column = kLeftOfCentre ? x + 3 : x;
    const int32_t absDx = kLeftOfCentre ? sampling.cx - column : column - sampling.cx;
    const double* moveX = sampling.moveX + (absDx - sampling.firstAbsDx);
    const double* moveY = sampling.moveY + (absDx - sampling.firstAbsDx);
    const v128_t columnsLow = wasm_f64x2_add(wasm_f64x2_splat(static_cast<double>(column)),
                                             kLeftOfCentre ? wasm_f64x2_make(0.0, -1.0) : wasm_f64x2_make(0.0, 1.0));
    const v128_t columnsHigh = wasm_f64x2_add(columnsLow, wasm_f64x2_splat(kLeftOfCentre ? -2.0 : 2.0));
    const v128_t moveXLow = wasm_v128_load(moveX);
    const v128_t moveXHigh = wasm_v128_load(moveX + 2);
    const v128_t moveYLow = wasm_v128_load(moveY);
    const v128_t moveYHigh = wasm_v128_load(moveY + 2);
    const auto xLow = pushedBy<kLeftOfCentre>((Doubles2)columnsLow, (Doubles2)moveXLow);
    const auto xHigh = pushedBy<kLeftOfCentre>((Doubles2)columnsHigh, (Doubles2)moveXHigh);
    const auto yLow = pushedBy<kAboveCentre>((Doubles2)row.row, (Doubles2)moveYLow);
    const auto yHigh = pushedBy<kAboveCentre>((Doubles2)row.row, (Doubles2)moveYHigh);
    const auto sx = onSurface((Ints4)truncatedFour((v128_t)xLow, (v128_t)xHigh), (Ints4)row.lastColumn);
    const auto sy = onSurface((Ints4)truncatedFour((v128_t)yLow, (v128_t)yHigh), (Ints4)row.lastRow);
    const v128_t samples = (v128_t)sampleOffset<Pixel>(sx, sy, (Ints4)row.stride);
    if (!kLeftOfCentre) return samples;
    return wasm_i32x4_shuffle(samples, samples, 3, 2, 1, 0);
}

// The words of one picture at four samples, one load each.
v128_t wordsAtFour(v128_t base, v128_t samples) { return wordsAtAddresses(wasm_i32x4_add(base, samples)); }

// The 16-bit pixels of one picture at eight samples, the first four's in the low lanes:
// each read by itself, so that none reaches past its row.
v128_t pixelsAtEight(v128_t base, v128_t firstSamples, v128_t secondSamples) {
    return halfWordsAtAddresses(wasm_i32x4_add(base, firstSamples), wasm_i32x4_add(base, secondSamples));
}

// Four 32-bit words, byte by byte in 16-bit lanes (blendBytes); the high byte of each
// lane is the shift's result.
v128_t blendFourBytewise(const VectorRow& row, v128_t f, v128_t g) {
    const auto low = blendBytes((SixteenBitLanes8)wasm_u16x8_extend_low_u8x16(f),
                                (SixteenBitLanes8)wasm_u16x8_extend_low_u8x16(g), row.toWeight, row.fromWeight);
    const auto high = blendBytes((SixteenBitLanes8)wasm_u16x8_extend_high_u8x16(f),
                                 (SixteenBitLanes8)wasm_u16x8_extend_high_u8x16(g), row.toWeight, row.fromWeight);
    return wasm_i8x16_shuffle((v128_t)low, (v128_t)high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
}

// Eight RGB565 words blended in 16-bit lanes (blendRgb565).
v128_t blendEightWords(const VectorRow& row, v128_t from, v128_t to) {
    return (v128_t)blendRgb565((SixteenBitLanes8)from, (SixteenBitLanes8)to, row.toWeight, row.fromWeight);
}

// Four 32-bit pixels from x, from their samples: their three blended bytes, and the
// host's fourth as the work row holds it. The module has one thread and its memory is its
// own, so the word read back unchanged is the host's byte as it was.
void drawFour(const VectorRow& row, v128_t samples, uint8_t* out) {
    const v128_t blended = blendFourBytewise(row, wordsAtFour(row.fromBase, samples), wordsAtFour(row.toBase, samples));
    const v128_t blendedBytes = wasm_i32x4_splat(0x00FFFFFF);
    wasm_v128_store(out, wasm_v128_bitselect(blended, wasm_v128_load(out), blendedBytes));
}

// Eight 16-bit pixels, every byte of them blended.
void drawEight(const VectorRow& row, v128_t first, v128_t second, uint8_t* out) {
    const v128_t blended =
        blendEightWords(row, pixelsAtEight(row.fromBase, first, second), pixelsAtEight(row.toBase, first, second));
    wasm_v128_store(out, blended);
}

// The pixels whose samples are found before any of them is read.
constexpr int32_t kChunkPixels = 128;

}  // namespace

// A chunk at a time: first every sample of the chunk, then the reads, blends and stores.
// WebAssembly has nothing to ask for memory ahead with; a loop of reads that holds little
// else keeps many of them under way at once, where reads among the sums and conversions
// wait on each other.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
int32_t drawPixelsSimd128(const RowSampling& sampling, int32_t y, int32_t x, int32_t end) {
    const VectorRow row = vectorRow(sampling, y);
    uint8_t* const workRow = sampling.workBase + static_cast<size_t>(y) * sampling.stride;
    constexpr int32_t kPixels = static_cast<int32_t>(sizeof(v128_t) / sizeof(Pixel));
    uint32_t samples[kChunkPixels];
    while (x + kPixels <= end) {
        const int32_t chunk = std::min(kChunkPixels, (end - x) / kPixels * kPixels);
        for (int32_t i = 0; i < chunk; i += 4) {
            wasm_v128_store(samples + i, samplesOfFour<Pixel, kLeftOfCentre, kAboveCentre>(row, sampling, x + i));
        }
        uint8_t* out = workRow + static_cast<size_t>(x) * sizeof(Pixel);
        for (int32_t i = 0; i < chunk; i += kPixels, out += sizeof(v128_t)) {
            if constexpr (sizeof(Pixel) == sizeof(uint32_t)) {
                drawFour(row, wasm_v128_load(samples + i), out);
            } else {
                drawEight(row, wasm_v128_load(samples + i), wasm_v128_load(samples + i + 4), out);
            }
        }
        x += chunk;
    }
    return x;
}

template int32_t drawPixelsSimd128<uint16_t, false, false>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint16_t, false, true>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint16_t, true, false>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint16_t, true, true>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint32_t, false, false>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint32_t, false, true>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint32_t, true, false>(const RowSampling&, int32_t, int32_t, int32_t);
template int32_t drawPixelsSimd128<uint32_t, true, true>(const RowSampling&, int32_t, int32_t, int32_t);

}  // namespace segue::ripple
