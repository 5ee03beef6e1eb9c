// The flip's form in WebAssembly's 128-bit SIMD, built only into the module compiled with
// it. Everything here besides the functions of flip/flip_forms.h stays inside this file.

#include <wasm_simd128.h>

#include <cstdint>

#include "common/wasm_lanes.h"
#include "flip/flip_forms.h"

namespace segue::flip {
namespace {

static_assert(sizeof(void*) == 4, "addresses are worked out in 32-bit lanes");

// What a row shares across its columns.
struct VectorRow {
    v128_t rowOffset;  // y - cy, in both double lanes
    v128_t centreRow;  // cy
    v128_t height;
    v128_t stride;
    v128_t sourceBase;  // the picture's first byte: addresses are 32-bit integers here
};

// Where in memory columns i .. i + 3 read: the same products and truncations as the plain
// steps (every product lies inside the 32-bit range, so the saturating conversion never
// saturates). A column whose source row lies off the picture reads the picture's first
// pixel and is left out of onPicture, so that its pixel can take the fill instead.
v128_t sourceAddressesOfFour(const VectorRow& row, const StripPlan& strip, int32_t i, v128_t& onPicture) {
    const v128_t firstProducts = wasm_f64x2_mul(row.rowOffset, wasm_v128_load(&strip.rowScale[i]));
    const v128_t secondProducts = wasm_f64x2_mul(row.rowOffset, wasm_v128_load(&strip.rowScale[i + 2]));
    const v128_t truncated = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(firstProducts),
                                                wasm_i32x4_trunc_sat_f64x2_zero(secondProducts), 0, 1, 4, 5);
    const v128_t sourceRow = wasm_i32x4_add(truncated, row.centreRow);
    onPicture = wasm_u32x4_lt(sourceRow, row.height);
    const v128_t offset = wasm_i32x4_add(wasm_i32x4_mul(sourceRow, row.stride), wasm_v128_load(&strip.columnByte[i]));
    return wasm_i32x4_add(row.sourceBase, wasm_v128_and(offset, onPicture));
}

v128_t splat(uint32_t pixel) { return wasm_u32x4_splat(pixel); }
v128_t splat(uint16_t pixel) { return wasm_u16x8_splat(pixel); }

// The pixels of the columns of one register from i, and which of them read the picture.
v128_t pixelsOfRegister(const VectorRow& row, const StripPlan& strip, int32_t i, v128_t& onPicture, uint32_t) {
    return wordsAtAddresses(sourceAddressesOfFour(row, strip, i, onPicture));
}

v128_t pixelsOfRegister(const VectorRow& row, const StripPlan& strip, int32_t i, v128_t& onPicture, uint16_t) {
    v128_t firstOnPicture;
    v128_t secondOnPicture;
    const v128_t first = sourceAddressesOfFour(row, strip, i, firstOnPicture);
    const v128_t second = sourceAddressesOfFour(row, strip, i + 4, secondOnPicture);
    const v128_t pixels = halfWordsAtAddresses(first, second);
    // The lanes' all-ones and all-zeros narrow to the same in words.
    onPicture = wasm_i16x8_narrow_i32x4(firstOnPicture, secondOnPicture);
    return pixels;
}

}  // namespace

// A register of pixels at a time: their addresses worked out side by side, the pixels
// gathered lane by lane, the fill laid over the lanes off the picture, one store.
template <class Pixel>
int32_t drawScaledSpanSimd128(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip, int32_t dy,
                              Pixel fill) {
    constexpr int32_t kColumns = static_cast<int32_t>(sizeof(v128_t) / sizeof(Pixel));
    const VectorRow row{wasm_f64x2_splat(static_cast<double>(dy)), wasm_i32x4_splat(strip.centreRow),
                        wasm_i32x4_splat(static_cast<int32_t>(strip.height)),
                        wasm_i32x4_splat(static_cast<int32_t>(strip.stride)),
                        wasm_i32x4_splat(static_cast<int32_t>(reinterpret_cast<uintptr_t>(strip.sourceBase)))};
    const v128_t fills = splat(fill);
    int32_t i = first;
    for (; i + kColumns <= end; i += kColumns) {
        v128_t onPicture;
        const v128_t pixels = pixelsOfRegister(row, strip, i, onPicture, Pixel{});
        uint8_t* const out = workRow + static_cast<size_t>(i) * sizeof(Pixel);
        wasm_v128_store(out, wasm_v128_bitselect(pixels, fills, onPicture));
    }
    return i;
}

template int32_t drawScaledSpanSimd128<uint16_t>(uint8_t*, int32_t, int32_t, const StripPlan&, int32_t, uint16_t);
template int32_t drawScaledSpanSimd128<uint32_t>(uint8_t*, int32_t, int32_t, const StripPlan&, int32_t, uint32_t);

}  // namespace segue::flip
