#pragma once

// Steps that both of the ripple's vector forms take: reading eight samples from both
// pictures and blending them. Included only by ripple/ripple_avx2.cpp and
// ripple/ripple_avx512.cpp, which are built for AVX2 or more; everything here is local to
// the file that includes it, so each gets its own copy, built with its own flags.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "ripple/ripple_row.h"

namespace segue::ripple {
namespace {

// Far enough ahead for memory beyond the caches to arrive in time, near enough for what
// arrived to be still in the nearest cache when its blend comes.
constexpr int32_t kPrefetchDistance = 128;

void prefetchSamples(const RowSampling& sampling, const uint32_t* samples, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) {
        __builtin_prefetch(sampling.fromBase + samples[i]);
        __builtin_prefetch(sampling.toBase + samples[i]);
    }
}

// The samples of the eight pixels kPrefetchDistance after pixel i, those of the `known`.
void prefetchEightAhead(const RowSampling& sampling, const uint32_t* samples, int32_t i, int32_t known) {
    const int32_t ahead = i + kPrefetchDistance;
    prefetchSamples(sampling, samples, ahead, ahead + 8 <= known ? ahead + 8 : known);
}

// The same in a wedge's copy, where both pictures are one.
void prefetchInCopy(const uint8_t* copy, const uint32_t* samples, int32_t first, int32_t end) {
    for (int32_t i = first; i < end; ++i) __builtin_prefetch(copy + samples[i]);
}

void prefetchEightAheadInCopy(const uint8_t* copy, const uint32_t* samples, int32_t i, int32_t known) {
    const int32_t ahead = i + kPrefetchDistance;
    prefetchInCopy(copy, samples, ahead, ahead + 8 <= known ? ahead + 8 : known);
}

// The words at eight samples of a wedge's copy, a 32-bit word each.
[[gnu::always_inline]] inline __m256i eightWordsInCopy(const uint8_t* copy, const uint32_t* samples) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(copy), eight, 1);
}

// The low halves of eight 32-bit lanes, as eight words.
__m128i lowHalves(__m256i words) {
    const __m256i low = _mm256_and_si256(words, _mm256_set1_epi32(0xFFFF));
    return _mm_packus_epi32(_mm256_castsi256_si128(low), _mm256_extracti128_si256(low, 1));
}

// Eight RGB565 words, each in the low half of a 32-bit lane of f and g, blended as the
// plain blend does, in 16-bit lanes: no weighted field passes 31 * 256 or 63 * 256.
__m128i blendEightWords(__m256i f, __m256i g, int32_t c) {
    const __m128i from = lowHalves(f);
    const __m128i to = lowHalves(g);
    const __m128i toWeight = _mm_set1_epi16(static_cast<int16_t>(c));
    const __m128i fromWeight = _mm_set1_epi16(static_cast<int16_t>(256 - c));
    const __m128i sixBits = _mm_set1_epi16(0x3F);
    const __m128i fiveBits = _mm_set1_epi16(0x1F);
    const __m128i redField = _mm_set1_epi16(static_cast<int16_t>(0xF800));
    const __m128i greenField = _mm_set1_epi16(static_cast<int16_t>(0xFFE0));
    const __m128i red = _mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(to, 11), toWeight),
                                      _mm_mullo_epi16(_mm_srli_epi16(from, 11), fromWeight));
    const __m128i green = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(to, 5), sixBits), toWeight),
                                        _mm_mullo_epi16(_mm_and_si128(_mm_srli_epi16(from, 5), sixBits), fromWeight));
    const __m128i blue = _mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(to, fiveBits), toWeight),
                                       _mm_mullo_epi16(_mm_and_si128(from, fiveBits), fromWeight));
    return _mm_add_epi16(_mm_add_epi16(_mm_and_si128(_mm_slli_epi16(red, 3), redField),
                                       _mm_and_si128(_mm_srli_epi16(green, 3), greenField)),
                         _mm_srli_epi16(blue, 8));
}

// Eight 32-bit words, byte by byte in 16-bit lanes, as the plain blend of many words does.
__m256i blendEightBytewise(__m256i f, __m256i g, int32_t c) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i toWeight = _mm256_set1_epi16(static_cast<int16_t>(c));
    const __m256i fromWeight = _mm256_set1_epi16(static_cast<int16_t>(256 - c));
    const __m256i low = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(g, zero), toWeight),
                                         _mm256_mullo_epi16(_mm256_unpacklo_epi8(f, zero), fromWeight));
    const __m256i high = _mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(g, zero), toWeight),
                                          _mm256_mullo_epi16(_mm256_unpackhi_epi8(f, zero), fromWeight));
    return _mm256_packus_epi16(_mm256_srli_epi16(low, 8), _mm256_srli_epi16(high, 8));
}

// The eight pixels at these samples, blended. Each picture is read a 32-bit word at a
// time, and every word read lies inside the surface: a 32-bit pixel's own, a 16-bit
// pixel's with the next pixel of its row, or the one that ends with a row's last pixel.
template <class Pixel>
[[gnu::always_inline]] inline auto blendEight(const RowSampling& sampling, const uint32_t* samples) {
    const __m256i eight = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples));
    const auto* fromWords = reinterpret_cast<const int*>(sampling.fromBase);
    const auto* toWords = reinterpret_cast<const int*>(sampling.toBase);
    if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
        // A row's last pixel is kept one byte early (vectorSampleOffset): the high half of
        // the word that ends with it.
        const __m256i odd = _mm256_and_si256(eight, _mm256_set1_epi32(1));
        const __m256i words = _mm256_sub_epi32(eight, odd);
        const __m256i halfShift = _mm256_slli_epi32(odd, 4);
        const __m256i from = _mm256_srlv_epi32(_mm256_i32gather_epi32(fromWords, words, 1), halfShift);
        const __m256i to = _mm256_srlv_epi32(_mm256_i32gather_epi32(toWords, words, 1), halfShift);
        return blendEightWords(from, to, sampling.fadeWeight);
    } else {
        const __m256i from = _mm256_i32gather_epi32(fromWords, eight, 1);
        const __m256i to = _mm256_i32gather_epi32(toWords, eight, 1);
        return blendEightBytewise(from, to, sampling.fadeWeight);
    }
}

}  // namespace
}  // namespace segue::ripple
