// The fades' AVX2 form, built with this file's own instruction-set flags. Everything here
// besides fadeRowAvx2 stays inside this file.

#include <immintrin.h>

#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/blend_steps_avx2.h"
#include "common/fade_rows.h"

namespace segue {
namespace {

// One register of either picture, or black where the fade reads none.
template <FadeSources kSources, bool kOutgoing>
[[gnu::always_inline]] inline __m256i pictureRegister(const uint8_t* picture) {
    constexpr bool kBlack = kOutgoing ? kSources == FadeSources::BlackToIncoming
                                      : kSources == FadeSources::OutgoingToBlack;
    if constexpr (kBlack) {
        return _mm256_setzero_si256();
    } else {
        return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(picture));
    }
}

// Sixteen RGB565 words a step, in 16-bit lanes (blendRgb565).
template <FadeSources kSources>
int32_t fadeWords(const FadeRow& row) {
    const auto toWeight = SixteenBitLanes16{} + static_cast<uint16_t>(row.step.weight);
    const auto fromWeight = SixteenBitLanes16{} + static_cast<uint16_t>(256 - row.step.weight);
    int32_t i = 0;
    for (; i + 16 <= row.count; i += 16) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint16_t);
        const auto f = (SixteenBitLanes16)pictureRegister<kSources, true>(row.from + at);
        const auto g = (SixteenBitLanes16)pictureRegister<kSources, false>(row.to + at);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.work + at),
                            (__m256i)blendRgb565(f, g, toWeight, fromWeight));
    }
    return i;
}

// Bytes 0 to 2 of a blended pixel (PixelBlend<uint32_t>::storeBlended, kept here so that
// no copy built with this file's flags leaves it).
[[gnu::always_inline]] inline void storeThreeBytes(uint8_t* work, uint32_t blended) {
    const auto lowBytes = static_cast<uint16_t>(blended);
    std::memcpy(work, &lowBytes, sizeof lowBytes);
    work[2] = static_cast<uint8_t>(blended >> 16);
}

// Eight 32-bit pixels a step (blendEightBytewise). AVX2 has no store that leaves single
// bytes out: each pixel's three blended bytes are stored as a pair and a byte, so that
// byte 3 is never written.
template <FadeSources kSources>
int32_t fadeBytes(const FadeRow& row) {
    int32_t i = 0;
    for (; i + 8 <= row.count; i += 8) {
        const size_t at = static_cast<size_t>(i) * sizeof(uint32_t);
        alignas(32) uint32_t blended[8];
        _mm256_store_si256(reinterpret_cast<__m256i*>(blended),
                           blendEightBytewise(pictureRegister<kSources, true>(row.from + at),
                                              pictureRegister<kSources, false>(row.to + at), row.step.weight));
        for (int32_t k = 0; k < 8; ++k)
            storeThreeBytes(row.work + at + static_cast<size_t>(k) * sizeof(uint32_t), blended[k]);
    }
    return i;
}

}  // namespace

int32_t fadeRowAvx2(uint32_t bitsPerPixel, const FadeRow& row) {
    return withFadeSources(row.step.sources, [&](auto sources) {
        constexpr FadeSources kSources = decltype(sources)::value;
        return bitsPerPixel == 16 ? fadeWords<kSources>(row) : fadeBytes<kSources>(row);
    });
}

}  // namespace segue
