#pragma once

// Blends of a register of pixels in AVX2, from the lanes' arithmetic (common/blend_lanes.h):
// the ripple's and the fades' AVX2 and AVX-512 files share them. Included only by files
// built for AVX2 or more; everything here is local to the file that includes it, so each
// gets its own copy, built with its own flags.

#include <immintrin.h>

#include <cstdint>

#include "common/blend_lanes.h"

namespace segue {
namespace {

// The low halves of eight 32-bit lanes, as eight words.
inline __m128i lowHalves(__m256i words) {
    const __m256i low = _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
    return _mm_packus_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
}

// Eight RGB565 words, each in the low half of a 32-bit lane of f and g, blended in 16-bit
// lanes (blendRgb565).
inline __m128i blendEightWords(__m256i f, __m256i g, int32_t c) {
    const auto toWeight = static_cast<uint16_t>(c);
    const auto fromWeight = static_cast<uint16_t>(256 - c);
    return (__m128i)blendRgb565((SixteenBitLanes8)lowHalves(f), (SixteenBitLanes8)lowHalves(g),
                                SixteenBitLanes8{} + toWeight, SixteenBitLanes8{} + fromWeight);
}

// Eight 32-bit words, byte by byte in 16-bit lanes (blendBytes): the bytes widened and
// narrowed within each half of the register, as the instructions do.
inline __m256i blendEightBytewise(__m256i f, __m256i g, int32_t c) {
    const __m256i zero = _mm256_setzero_si256();
    const auto toWeight = SixteenBitLanes16{} + static_cast<uint16_t>(c);
    const auto fromWeight = SixteenBitLanes16{} + static_cast<uint16_t>(256 - c);
    const auto low = blendBytes((SixteenBitLanes16)_mm256_unpacklo_epi8(f, zero),
                                (SixteenBitLanes16)_mm256_unpacklo_epi8(g, zero), toWeight, fromWeight);
    const auto high = blendBytes((SixteenBitLanes16)_mm256_unpackhi_epi8(f, zero),
                                 (SixteenBitLanes16)_mm256_unpackhi_epi8(g, zero), toWeight, fromWeight);
    return _mm256_packus_epi16((__m256i)low, (__m256i)high);
}

}  // namespace
}  // namespace segue
