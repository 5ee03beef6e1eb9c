#pragma once

// Steps that both of the ripple's vector forms take: reading eight samples from both
// pictures and blending them. Included only by ripple/ripple_avx2.cpp and
// ripple/ripple_avx512.cpp, which are built for AVX2 or more; everything here is local to
// the file that includes it, so each gets its own copy, built with its own flags.

#include <immintrin.h>

#include <cstdint>
#include <cstring>

#include "common/blend_steps_avx2.h"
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
