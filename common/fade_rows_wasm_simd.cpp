// The fades' form in WebAssembly's 128-bit SIMD, built only into the module compiled with
// it. Everything here besides fadeRowSimd128 stays inside this file.

#include <wasm_simd128.h>

#include <cstddef>
#include <cstdint>

#include "common/blend_lanes.h"
#include "common/fade_rows.h"

namespace segue {
namespace {

// One register of either picture, or black where the fade reads none.
template <FadeSources kSources, bool kOutgoing>
[[gnu::always_inline]] inline v128_t pictureRegister(const uint8_t* picture) {
    constexpr bool kBlack = kOutgoing ? kSources == FadeSources::BlackToIncoming
                                      : kSources == FadeSources::OutgoingToBlack;
    if constexpr (kBlack) {
        return wasm_i32x4_splat(0);
    } else {
        return wasm_v128_load(picture);
    }
}

// Eight RGB565 words a step, in 16-bit lanes (blendRgb565).
template <FadeSources kSources>
int32_t fadeWords(const FadeRow& row) {
    const auto toWeight = SixteenBitLanes8{} + static_cast<uint16_t>(row.step.weight);
    const auto fromWeight = SixteenBitLanes8{} + static_cast<uint16_t>(256 - row.step.weight);
    int32_t i = 0;
    for (; i + 8 <= row.count; i += 8) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint16_t);
        const auto f = (SixteenBitLanes8)pictureRegister<kSources, true>(row.from + at);
        const auto g = (SixteenBitLanes8)pictureRegister<kSources, false>(row.to + at);
        wasm_v128_store(row.work + at, (v128_t)blendRgb565(f, g, toWeight, fromWeight));
    }
    return i;
}

// Four 32-bit pixels a step, byte by byte in 16-bit lanes (blendBytes): their three
// blended bytes, and the host's fourth as the work row holds it. The module has one thread
// and its memory is its own, so the word read back unchanged is the host's byte as it was.
template <FadeSources kSources>
int32_t fadeBytes(const FadeRow& row) {
    const auto toWeight = SixteenBitLanes8{} + static_cast<uint16_t>(row.step.weight);
    const auto fromWeight = SixteenBitLanes8{} + static_cast<uint16_t>(256 - row.step.weight);
    const v128_t blendedBytes = wasm_i32x4_splat(0x00FFFFFF);
    int32_t i = 0;
    for (; i + 4 <= row.count; i += 4) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint32_t);
        const v128_t f = pictureRegister<kSources, true>(row.from + at);
        const v128_t g = pictureRegister<kSources, false>(row.to + at);
        const auto low = blendBytes((SixteenBitLanes8)wasm_u16x8_extend_low_u8x16(f),
                                    (SixteenBitLanes8)wasm_u16x8_extend_low_u8x16(g), toWeight, fromWeight);
        const auto high = blendBytes((SixteenBitLanes8)wasm_u16x8_extend_high_u8x16(f),
                                     (SixteenBitLanes8)wasm_u16x8_extend_high_u8x16(g), toWeight, fromWeight);
        const v128_t blended =
            wasm_i8x16_shuffle((v128_t)low, (v128_t)high, 0, 2, 4, 6, 8, 10, 12, 14, 16, 18, 20, 22, 24, 26, 28, 30);
        wasm_v128_store(row.work + at, wasm_v128_bitselect(blended, wasm_v128_load(row.work + at), blendedBytes));
    }
    return i;
}

}  // namespace

int32_t fadeRowSimd128(uint32_t bitsPerPixel, const FadeRow& row) {
    return withFadeSources(row.step.sources, [&](auto sources) {
        constexpr FadeSources kSources = decltype(sources)::value;
        return bitsPerPixel == 16 ? fadeWords<kSources>(row) : fadeBytes<kSources>(row);
    });
}

}  // namespace segue
