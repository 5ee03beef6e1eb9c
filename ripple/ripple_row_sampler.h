#pragma once

// Where the pixels of a row of the row plan sample both pictures, and the blends of what
// they read there: the plain steps, and the vector forms' samples (ripple/ripple_forms.h).

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/conversion.h"
#include "common/cpu_features.h"
#include "common/pixels.h"
#include "common/vector_tail.h"
#include "common/pixel_blend.h"
#include "ripple/ripple_forms.h"
#include "ripple/ripple_row.h"
#include "ripple/ripple_row_scratch.h"
#include "ripple/ripple_sample_lanes.h"
#include "ripple/ripple_wedges.h"

namespace segue::ripple {

// Where a pixel samples, on the surface.
struct SamplePoint {
    int32_t x, y;
};

// 0 .. last; samples seldom fall off the surface, so one test mostly decides.
inline int32_t clampToSurface(int32_t v, int32_t last) {
    if (static_cast<uint32_t>(v) <= static_cast<uint32_t>(last)) [[likely]]
        return v;
    return v < 0 ? 0 : last;
}

template <class Pixel>
size_t sampleAt(const RowSampling& sampling, int32_t sx, int32_t sy) {
    return sampleOffset<Pixel>(static_cast<size_t>(sx), static_cast<size_t>(sy), size_t{sampling.stride});
}

template <bool kLeftOfCentre, bool kAboveCentre>
SamplePoint samplePointOf(const RowSampling& sampling, int32_t x, double y) {
    const auto move = static_cast<size_t>((kLeftOfCentre ? sampling.cx - x : x - sampling.cx) - sampling.firstAbsDx);
    const double sampleX = pushedBy<kLeftOfCentre>(static_cast<double>(x), sampling.moveX[move]);
    const double sampleY = pushedBy<kAboveCentre>(y, sampling.moveY[move]);
    return SamplePoint{clampToSurface(truncInRange(sampleX), sampling.lastColumn),
                       clampToSurface(truncInRange(sampleY), sampling.lastRow)};
}

// The plan is built only where every sample's coordinates convert with a plain
// conversion as the general one would (displacementsConvertPlainly): each
// converts without the general conversion's tests. The sample's memory in both
// pictures is asked for at once.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
size_t sampleOf(const RowSampling& sampling, int32_t x, double y, int32_t& sx) {
    const SamplePoint point = samplePointOf<kLeftOfCentre, kAboveCentre>(sampling, x, y);
    sx = point.x;
    const size_t sample = sampleAt<Pixel>(sampling, point.x, point.y);
    __builtin_prefetch(sampling.fromBase + sample);
    __builtin_prefetch(sampling.toBase + sample);
    return sample;
}

template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
size_t sampleOf(const RowSampling& sampling, int32_t x, double y) {
    int32_t sx = 0;
    return sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y, sx);
}

// The row's pixels, from their samples: gathered, then blended all at once, byte by
// byte side by side where the processor has vectors, else word by word (the same
// bytes). The gathering loop holds little besides its reads, so that many are under
// way at once.
template <class Pixel>
void blendRow(const RowSampling& sampling, const RowScratch& scratch, int32_t count, const size_t* samples,
              Pixel* blended) {
    Pixel* fromWords = scratch.words<Pixel>(0);
    Pixel* toWords = scratch.words<Pixel>(1);
    for (int32_t i = 0; i < count; ++i) {
        fromWords[i] = loadPixel<Pixel>(sampling.fromBase + samples[i], 0);
        toWords[i] = loadPixel<Pixel>(sampling.toBase + samples[i], 0);
    }
    if constexpr (!kPlainStepsHaveVectors) {
        const int32_t c = sampling.fadeWeight;
        for (int32_t i = 0; i < count; ++i) blended[i] = PixelBlend<Pixel>::blend(fromWords[i], toWords[i], c);
        return;
    }
    PixelBlend<Pixel>::blendWords(blended, fromWords, toWords, count, sampling.fadeWeight);
}

// The pixel at a sample the vector forms keep.
template <class Pixel>
Pixel blendedSample(const RowSampling& sampling, uint32_t vectorSample) {
    const size_t sample = vectorSampleOffset(vectorSample);
    return PixelBlend<Pixel>::blend(loadPixel<Pixel>(sampling.fromBase + sample, 0),
                                    loadPixel<Pixel>(sampling.toBase + sample, 0), sampling.fadeWeight);
}

// The vector forms gather with signed 32-bit byte offsets: every sample of the
// surface, and the word read at it, must lie below 2^31.
template <class Pixel>
bool samplesFitVectorLanes(const RowSampling& sampling) {
#if SEGUE_HAS_X86_VECTOR_FORMS
    const uint64_t lastSample = static_cast<uint64_t>(sampling.lastRow) * sampling.stride +
                                static_cast<uint64_t>(sampling.lastColumn) * sizeof(Pixel);
    // A 16-bit row's last pixel is read in the word that ends with it: the row must
    // hold another pixel before it.
    if (sizeof(Pixel) == sizeof(uint16_t) && sampling.lastColumn < 1) return false;
    return lastSample + sizeof(uint32_t) <= static_cast<uint64_t>(INT32_MAX);
#else
    (void)sampling;
    return false;
#endif
}

// Where pixels first .. end - 1 of row y sample, as byte offsets into the pictures.
// The columns left of the centre read the moves backwards and negate the move along
// x; a row above the centre negates the move along y. Negating is exact, so
// -(w * |dx| / d) is the w * (dx / d) of the plain steps, bit for bit.
template <class Pixel, bool kAboveCentre>
void findRowSamples(const RowSampling& sampling, int32_t y, int32_t first, int32_t end, size_t* samples) {
    const auto row = static_cast<double>(y);
    const int32_t leftEnd = std::min(end, sampling.cx);
    for (int32_t x = first; x < leftEnd; ++x) {
        samples[x - first] = sampleOf<Pixel, true, kAboveCentre>(sampling, x, row);
    }
    for (int32_t x = std::max(first, sampling.cx); x < end; ++x) {
        samples[x - first] = sampleOf<Pixel, false, kAboveCentre>(sampling, x, row);
    }
}

#if SEGUE_HAS_X86_VECTOR_FORMS
// A sample as the vector forms keep it (vectorSampleOffset): a
// 16-bit pixel in a row's last column one byte early, read in the word that ends with it.
template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
uint32_t vectorSampleOf(const RowSampling& sampling, int32_t x, double y) {
    int32_t sx = 0;
    const auto sample = static_cast<uint32_t>(sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y, sx));
    return sizeof(Pixel) == sizeof(uint16_t) && sx == sampling.lastColumn ? sample - 1 : sample;
}

template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
void findVectorSideSamples(const RowSampling& sampling, const WedgeCopy* copy, int32_t y, int32_t first, int32_t x,
                           int32_t end, uint32_t* samples) {
    const auto row = static_cast<double>(y);
    if (copy == nullptr) {
        wholeVectorsThenRest(
            x, end,
            [&](int32_t from) {
                return findSamplesAvx2<Pixel, kLeftOfCentre, kAboveCentre>(sampling, y, first, from, end, samples);
            },
            [&](int32_t at) {
                samples[at - first] = vectorSampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, at, row);
            });
        return;
    }
    wholeVectorsThenRest(
        x, end,
        [&](int32_t from) {
            return findSamplesInCopyAvx2<Pixel, kLeftOfCentre, kAboveCentre>(sampling, *copy, y, first, from, end,
                                                                             samples);
        },
        [&](int32_t at) {
            const SamplePoint point = samplePointOf<kLeftOfCentre, kAboveCentre>(sampling, at, row);
            samples[at - first] = sampleInCopy(*copy, point.x, point.y, sampling.cx, sizeof(Pixel));
        });
}

// findRowSamples with the vector form taking eight pixels at a time while eight lie on
// one side of the centre. Samples lie below 2^31 (samplesFitVectorLanes); with a copy,
// they are offsets into it.
template <class Pixel, bool kAboveCentre>
void findVectorRowSamples(const RowSampling& sampling, const WedgeCopy* copy, int32_t y, int32_t first, int32_t end,
                          uint32_t* samples) {
    const int32_t leftEnd = std::min(end, sampling.cx);
    if (first < leftEnd)
        findVectorSideSamples<Pixel, true, kAboveCentre>(sampling, copy, y, first, first, leftEnd, samples);
    const int32_t rightStart = std::max(first, sampling.cx);
    if (rightStart < end)
        findVectorSideSamples<Pixel, false, kAboveCentre>(sampling, copy, y, first, rightStart, end, samples);
}
#endif

}  // namespace segue::ripple
