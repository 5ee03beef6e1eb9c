// The fades' AVX-512 form, built with this file's own instruction-set flags. Everything
// here besides fadeRowAvx512 stays inside this file.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>

#include "common/blend_lanes.h"
#include "common/fade_rows.h"

namespace segue {
namespace {

// One register of either picture, or black where the fade reads none.
template <FadeSources kSources, bool kOutgoing>
[[gnu::always_inline]] inline __m512i pictureRegister(const uint8_t* picture) {
    constexpr bool kBlack = kOutgoing ? kSources == FadeSources::BlackToIncoming
                                      : kSources == FadeSources::OutgoingToBlack;
    if constexpr (kBlack) {
        return _mm512_setzero_si512();
    } else {
        return _mm512_loadu_si512(picture);
    }
}

// Thirty-two RGB565 words a step, in 16-bit lanes (blendRgb565).
template <FadeSources kSources>
int32_t fadeWords(const FadeRow& row) {
    const auto toWeight = SixteenBitLanes32{} + static_cast<uint16_t>(row.step.weight);
    const auto fromWeight = SixteenBitLanes32{} + static_cast<uint16_t>(256 - row.step.weight);
    int32_t i = 0;
    for (; i + 32 <= row.count; i += 32) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint16_t);
        const auto f = (SixteenBitLanes32)pictureRegister<kSources, true>(row.from + at);
        const auto g = (SixteenBitLanes32)pictureRegister<kSources, false>(row.to + at);
        _mm512_storeu_si512(row.work + at, (__m512i)blendRgb565(f, g, toWeight, fromWeight));
    }
    return i;
}

// Sixteen 32-bit pixels a step, byte by byte in 16-bit lanes (blendBytes), widened and
// narrowed within each 128-bit quarter as the instructions do. A byte-masked store leaves
// byte 3 of every pixel unwritten.
template <FadeSources kSources>
int32_t fadeBytes(const FadeRow& row) {
    const auto toWeight = SixteenBitLanes32{} + static_cast<uint16_t>(row.step.weight);
    const auto fromWeight = SixteenBitLanes32{} + static_cast<uint16_t>(256 - row.step.weight);
    const __m512i zero = _mm512_setzero_si512();
    int32_t i = 0;
    for (; i + 16 <= row.count; i += 16) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint32_t);
        const __m512i f = pictureRegister<kSources, true>(row.from + at);
        const __m512i g = pictureRegister<kSources, false>(row.to + at);
        const auto low = blendBytes((SixteenBitLanes32)_mm512_unpacklo_epi8(f, zero),
                                    (SixteenBitLanes32)_mm512_unpacklo_epi8(g, zero), toWeight, fromWeight);
        const auto high = blendBytes((SixteenBitLanes32)_mm512_unpackhi_epi8(f, zero),
                                     (SixteenBitLanes32)_mm512_unpackhi_epi8(g, zero), toWeight, fromWeight);
        _mm512_mask_storeu_epi8(row.work + at, 0x7777777777777777ull, _mm512_packus_epi16((__m512i)low, (__m512i)high));
    }
    return i;
}

}  // namespace

int32_t fadeRowAvx512(uint32_t bitsPerPixel, const FadeRow& row) {
    return withFadeSources(row.step.sources, [&](auto sources) {
        constexpr FadeSources kSources = decltype(sources)::value;
        return bitsPerPixel == 16 ? fadeWords<kSources>(row) : fadeBytes<kSources>(row);
    });
}

}  // namespace segue
