#pragma once

// Rows of the work surface drawn as the blend of two whole pictures, either of which may
// be black: the one step of the crossfade and of the fade through black. The plain steps
// are here; the forms (common/fade_rows_avx2.cpp, common/fade_rows_avx512.cpp,
// common/fade_rows_wasm_simd.cpp) draw the whole vectors of a row and say where they
// stopped.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/pixel_blend.h"
#include "common/pixels.h"
#include "common/vector_tail.h"

namespace segue {

// Which pictures a fade's frame blends: both, or one of them with black (every colour
// bit 0), which is then never read.
enum class FadeSources : uint8_t { BothPictures, OutgoingToBlack, BlackToIncoming };

// One frame of a fade: every pixel is the blend of f (the outgoing pixel, or black) into
// g (the incoming pixel, or black) with the weight `weight` of g, out of 256.
struct FadeStep {
    FadeSources sources = FadeSources::BothPictures;
    int32_t weight = 0;
};

// count pixels of one row, the same columns of the three surfaces.
struct FadeRow {
    uint8_t* work;
    const uint8_t* from;
    const uint8_t* to;
    int32_t count;
    FadeStep step;
};

// steps × t / D, reached in full once t reaches D; formed in 64 bits, since times and
// durations reach 2^32 - 1.
constexpr int32_t fadeProgress(uint32_t elapsedMs, uint32_t durationMs, uint32_t steps) {
    if (elapsedMs >= durationMs) return static_cast<int32_t>(steps);
    return static_cast<int32_t>(uint64_t{steps} * elapsedMs / durationMs);
}

// Calls draw with the step's sources as a constant of its type
// (std::integral_constant<FadeSources, ...>), so that the code drawing a fade's rows is
// made once for each kind of step and never reads a black side. Every form and the plain
// rows pick their kernels through it.
template <class Draw>
inline auto withFadeSources(FadeSources sources, Draw&& draw) {
    using Sources = FadeSources;
    switch (sources) {
        case Sources::OutgoingToBlack: return draw(std::integral_constant<Sources, Sources::OutgoingToBlack>{});
        case Sources::BlackToIncoming: return draw(std::integral_constant<Sources, Sources::BlackToIncoming>{});
        case Sources::BothPictures: break;
    }
    return draw(std::integral_constant<Sources, Sources::BothPictures>{});
}

#if SEGUE_HAS_X86_VECTOR_FORMS
// Pixels 0 .. of the row in whole registers while a register's worth remain, in pixels of
// bitsPerPixel (16 or 32); each returns how many it drew. In 32-bit pixels byte 3 is never
// written.
int32_t fadeRowAvx2(uint32_t bitsPerPixel, const FadeRow& row);
int32_t fadeRowAvx512(uint32_t bitsPerPixel, const FadeRow& row);
#endif

#if SEGUE_HAS_WASM_SIMD_FORMS
int32_t fadeRowSimd128(uint32_t bitsPerPixel, const FadeRow& row);
#endif

namespace fade {

// One pixel of the fade. A black side is a pixel word of 0, never read from its picture.
template <class Pixel, FadeSources kSources>
inline void fadePixel(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t weight) {
    const Pixel f = kSources == FadeSources::BlackToIncoming ? Pixel{0} : loadPixel<Pixel>(from, 0);
    const Pixel g = kSources == FadeSources::OutgoingToBlack ? Pixel{0} : loadPixel<Pixel>(to, 0);
    const Pixel blended = PixelBlend<Pixel>::blend(f, g, weight);
    if constexpr (sizeof(Pixel) == sizeof(uint16_t)) {
        storePixel<Pixel>(work, 0, blended);
    } else {
        PixelBlend<uint32_t>::storeBlended(work, blended);
    }
}

// The plain form's runs of the row: kChunk pixels at a time through local arrays, where the
// compiler blends them side by side in whatever vectors the plain processor has.
template <class Pixel, FadeSources kSources>
inline int32_t fadeChunksPlain(const FadeRow& row) {
    constexpr int32_t kChunk = 64;
    constexpr size_t kChunkBytes = kChunk * sizeof(Pixel);
    Pixel f[kChunk] = {};
    Pixel g[kChunk] = {};
    Pixel blended[kChunk];
    int32_t i = 0;
    for (; i + kChunk <= row.count; i += kChunk) {
        const size_t at = static_cast<size_t>(i) * sizeof(Pixel);
        if constexpr (kSources != FadeSources::BlackToIncoming) std::memcpy(f, row.from + at, kChunkBytes);
        if constexpr (kSources != FadeSources::OutgoingToBlack) std::memcpy(g, row.to + at, kChunkBytes);
        for (int32_t k = 0; k < kChunk; ++k) blended[k] = PixelBlend<Pixel>::blend(f[k], g[k], row.step.weight);
        PixelBlend<Pixel>::storeRow(row.work + at, blended, kChunk);
    }
    return i;
}

// The whole registers of the row in the form chosen for the call.
template <class Pixel, FadeSources kSources>
inline int32_t fadeWholeVectors(VectorForm form, const FadeRow& row) {
    [[maybe_unused]] constexpr uint32_t kBits = sizeof(Pixel) * 8;
    switch (form) {
#if SEGUE_HAS_X86_VECTOR_FORMS
        case VectorForm::Avx512: return fadeRowAvx512(kBits, row);
        case VectorForm::Avx2: return fadeRowAvx2(kBits, row);
#endif
#if SEGUE_HAS_WASM_SIMD_FORMS
        case VectorForm::Simd128: return fadeRowSimd128(kBits, row);
#endif
        default: return kPlainStepsHaveVectors ? fadeChunksPlain<Pixel, kSources>(row) : 0;
    }
}

template <class Pixel, FadeSources kSources>
void fadeRowsOf(VectorForm form, const EffectContext& context, ShareRange rows, int32_t weight) {
    const auto width = static_cast<int32_t>(context.width);
    for (uint32_t y = rows.first; y < rows.end; ++y) {
        const size_t offset = size_t{y} * context.stride;
        const FadeRow row{context.workBase + offset, context.fromBase + offset, context.toBase + offset, width,
                          FadeStep{kSources, weight}};
        wholeVectorsThenRest(
            0, width, [&](int32_t) { return fadeWholeVectors<Pixel, kSources>(form, row); },
            [&](int32_t x) {
                const size_t at = static_cast<size_t>(x) * sizeof(Pixel);
                fadePixel<Pixel, kSources>(row.work + at, row.from + at, row.to + at, weight);
            });
    }
}

}  // namespace fade

// Rows rows.first .. rows.end - 1 of the work surface, whole, from the pictures' same rows;
// row padding untouched, and in 32-bit pixels byte 3 of every pixel too.
template <class Pixel>
void fadeRows(VectorForm form, const EffectContext& context, ShareRange rows, FadeStep step) {
    withFadeSources(step.sources, [&](auto sources) {
        fade::fadeRowsOf<Pixel, decltype(sources)::value>(form, context, rows, step.weight);
    });
}

}  // namespace segue
