#pragma once

// How far the pixels of one row of offsets move in one frame, worked out afresh for each
// row: its distances, its waves and its directions, several offsets side by side. The
// plain steps take two at a time, the AVX2 form four and the AVX-512 form eight; each
// file that includes this gets its own copy, built with its own flags.

#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <immintrin.h>
#endif
#if defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "common/cpu_features.h"
#include "common/sine_lanes.h"
#include "ripple/ripple_row.h"

namespace segue::ripple {
namespace {

// Correctly rounded in every form.
template <class Doubles>
Doubles squareRoots(Doubles v) {
#if defined(__AVX512F__)
    // The zero-masked form: GCC 12 warns about the undefined source of the plain one.
    if constexpr (sizeof(Doubles) == sizeof(__m512d)) return (Doubles)_mm512_maskz_sqrt_pd(0xFF, (__m512d)v);
#endif
#if defined(__AVX__)
    if constexpr (sizeof(Doubles) == sizeof(__m256d)) return (Doubles)_mm256_sqrt_pd((__m256d)v);
#endif
#if defined(__SSE2__)
    if constexpr (sizeof(Doubles) == sizeof(__m128d)) return (Doubles)_mm_sqrt_pd((__m128d)v);
#endif
#if defined(__wasm_simd128__)
    if constexpr (sizeof(Doubles) == sizeof(v128_t)) return (Doubles)wasm_f64x2_sqrt((v128_t)v);
#endif
    for (size_t k = 0; k < sizeof(Doubles) / sizeof(double); ++k) v[k] = std::sqrt(v[k]);
    return v;
}

// The moves of offsets (firstAbsDx + i, absDy) for i = 0 .. count - 1, all inside the disc:
// w |dx| / d and w |dy| / d, where the pixel-by-pixel steps form w dx / d and w dy / d, bit for
// bit (the offsets' squares sum exactly; a negated direction is the negated move). Where
// the amplitude is 0 the sample stays on its pixel whatever the sine says, so the sine is
// not taken. Returns how many offsets it did: whole groups of kLanes.
template <int kLanes>
int32_t rowMovesSideBySide(int32_t firstAbsDx, int32_t absDy, int32_t count, const FrameWave& wave, double* moveX,
                           double* moveY) {
    using Sine = SineLanes<kLanes>;
    using Doubles = typename Sine::Doubles;
    using Bits = typename Sine::Bits;
    Doubles lane{};
    for (int k = 0; k < kLanes; ++k) lane[k] = k;
    const auto row = static_cast<double>(absDy);
    const double rowSquared = row * row;
    const Doubles zero{};
    int32_t i = 0;
    for (; i + kLanes <= count; i += kLanes) {
        const Doubles absDx = static_cast<double>(firstAbsDx + i) + lane;
        const Doubles d = squareRoots(absDx * absDx + rowSquared);
        const Doubles s = d - wave.innerEdge;
        const Bits inBand = Sine::maskOf(s >= 0.0) & Sine::maskOf(wave.radius - s >= 0.0);
        const Doubles amplitude = Sine::select(inBand, ((wave.radius - s) * s) * kAmplitudeScale, zero);
        const Bits moving = Sine::maskOf(amplitude != 0.0);
        Doubles w = zero;
        if (Sine::anyLane(moving)) {
            w = Sine::select(moving, amplitude * Sine::sine(wave.phase - d * kPhasePerPixel), zero);
        }
        // The centre has no direction; with 0 here it samples itself.
        const Bits centre = Sine::maskOf(d == 0.0);
        const Doubles towardsX = w * Sine::select(centre, zero, absDx / d);
        const Doubles towardsY = w * Sine::select(centre, zero, row / d);
        std::memcpy(moveX + i, &towardsX, sizeof towardsX);
        std::memcpy(moveY + i, &towardsY, sizeof towardsY);
    }
    return i;
}

// One offset's move, for the offsets a row leaves after its groups.
inline void offsetMove(int32_t absDx, int32_t absDy, const FrameWave& wave, double& moveX, double& moveY) {
    const auto along = static_cast<double>(absDx);
    const auto across = static_cast<double>(absDy);
    const double d = std::sqrt(along * along + across * across);
    const double s = d - wave.innerEdge;
    const double amplitude = (s >= 0.0 && wave.radius - s >= 0.0) ? ((wave.radius - s) * s) * kAmplitudeScale : 0.0;
    const double w = amplitude == 0.0 ? 0.0 : amplitude * segue::sine(wave.phase - d * kPhasePerPixel);
    moveX = w * (d == 0.0 ? 0.0 : along / d);
    moveY = w * (d == 0.0 ? 0.0 : across / d);
}

}  // namespace
}  // namespace segue::ripple
