#pragma once

// What the pixels of one row are drawn from, in plain values that every form reads: the
// ripple's plain steps, its vector forms (ripple/ripple_forms.h) and its moves.

#include <cstddef>
#include <cstdint>

namespace segue::ripple {

constexpr double kPhasePerPixel = 0.15;
constexpr double kAmplitudeScale = 0.001;

// The vector forms read each picture a 32-bit word at a time. A 16-bit pixel is the low
// half of the word at its byte offset, except in a row's last column, where that word would
// reach past the row: there the vector forms keep its offset less one, and read the high
// half of the word that ends with it. The pixel's own offset, from either.
inline size_t vectorSampleOffset(uint32_t vectorSample) { return size_t{vectorSample} + (vectorSample & 1u); }

// Row y of a surface, and pixel x of a row.
template <class Byte>
Byte* rowAt(Byte* base, uint32_t stride, int32_t y) {
    return base + static_cast<size_t>(y) * stride;
}

template <class Pixel, class Byte>
Byte* pixelAt(Byte* row, int32_t x) {
    return row + static_cast<size_t>(x) * sizeof(Pixel);
}

// Everything the pixels of a row need, in plain values. The moves are those of the
// row of offsets, this frame: w |dx| / d and w |dy| / d, from |dx| = firstAbsDx on.
struct RowSampling {
    const double* moveX;
    const double* moveY;
    uint8_t* workBase;
    const uint8_t* fromBase;
    const uint8_t* toBase;
    uint32_t stride;
    int32_t lastColumn;
    int32_t lastRow;
    int32_t fadeWeight;
    int32_t cx;
    int32_t firstAbsDx;
};

// What the waves of one frame are, for the moves of its rows.
struct FrameWave {
    double radius;     // half the rectangle's diagonal
    double innerEdge;  // the envelope's inner edge, as a distance from the centre
    double phase;      // the wave's phase at the centre, in radians
};

}  // namespace segue::ripple
