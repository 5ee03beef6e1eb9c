#pragma once

// The ripple in its plain form, step by step as the transition is defined: the judge that
// the fast ripple/ripple.h is held to, byte for byte, by optimised_matches_reference_test.cpp.
// Keep it plain; speed belongs in ripple/ripple.h.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/conversion.h"
#include "common/effect_context.h"
#include "common/math.h"

namespace segue::reference {

// The rectangle and flag the host packs into param1 and param2:
// param1 = left * 1000 + top, param2 = right * 1000 + bottom (+ n * 1000000).
struct RippleParams {
    uint32_t left = 0;    // inclusive; not reduced modulo 1000, so 1000 or more draws nothing
    uint32_t top = 0;     // inclusive
    uint32_t right = 0;   // exclusive
    uint32_t bottom = 0;  // exclusive
    bool keepExpanding = false;

    static RippleParams unpack(uint32_t param1, uint32_t param2) {
        return RippleParams{param1 / 1000, param1 % 1000, (param2 / 1000) % 1000, param2 % 1000, param2 > 1000000};
    }
};

// How one pixel word blends the outgoing picture f into the incoming picture g with the
// weight c (out of 256) of g. The only place where the two pixel sizes differ.
template <class Pixel>
struct RippleBlend;

// RGB565: each field's weighted mean, truncated, goes back into its own field.
template <>
struct RippleBlend<uint16_t> {
    static uint16_t blend(uint16_t f, uint16_t g, int32_t c) {
        const int32_t fromWeight = 256 - c;
        const int32_t red = ((g >> 11) & 0x1F) * c + ((f >> 11) & 0x1F) * fromWeight;
        const int32_t green = ((g >> 5) & 0x3F) * c + ((f >> 5) & 0x3F) * fromWeight;
        const int32_t blue = (g & 0x1F) * c + (f & 0x1F) * fromWeight;
        return static_cast<uint16_t>(((red << 3) & 0xF800) + ((green >> 3) & 0xFFE0) + (blue >> 8));
    }

    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        uint16_t f, g;
        std::memcpy(&f, from, sizeof f);
        std::memcpy(&g, to, sizeof g);
        const uint16_t result = blend(f, g, c);
        std::memcpy(work, &result, sizeof result);
    }
};

// Four bytes: the three lowest-addressed are blended each by itself; the fourth belongs
// to the host and is never written.
template <>
struct RippleBlend<uint32_t> {
    static constexpr int kBlendedBytes = 3;

    static void blendInto(uint8_t* work, const uint8_t* from, const uint8_t* to, int32_t c) {
        const int32_t fromWeight = 256 - c;
        for (int k = 0; k < kBlendedBytes; ++k) work[k] = static_cast<uint8_t>((to[k] * c + from[k] * fromWeight) >> 8);
    }
};

// Circular waves run out from the centre of the host's rectangle and push each pixel's
// sample point along the line through the centre; from 40 % of the time on, the outgoing
// picture fades into the incoming one under the waves. Only pixels inside the rectangle
// and inside the disc of half its diagonal are written.
struct RippleReference {
    static constexpr bool kUsesRowTables = false;
    static constexpr bool kPresentsAfterFinalCopy = false;
    static constexpr uint32_t kRippleDurationMs = 4000;
    static constexpr double kProgressPerMs = 0.00025;  // t reaches 1 at 4000 ms
    static constexpr double kFadeStart = 0.4;
    static constexpr double kFadePerProgress = 426.6666666666667;  // 256 over the last 60 %
    static constexpr int32_t kFullWeight = 256;
    static constexpr double kPhasePerMs = 0.01;
    static constexpr double kAmplitudeScale = 0.001;
    static constexpr double kPhasePerPixel = 0.15;

    // Per-call constants: the rectangle and its geometry, in 64 bits: the corners may lie
    // anywhere in the 32-bit range.
    RippleParams params;
    int64_t cx = 0;
    int64_t cy = 0;
    double radius = 0.0;  // half the rectangle's diagonal

    uint32_t duration(const EffectContext&) const { return kRippleDurationMs; }

    void prepare(const EffectContext& context) {
        prepare(context, RippleParams::unpack(context.param1, context.param2));
    }

    void prepare(const EffectContext&, const RippleParams& rectangle) {
        params = rectangle;
        const auto left = static_cast<int64_t>(params.left);
        const auto top = static_cast<int64_t>(params.top);
        const auto right = static_cast<int64_t>(params.right);
        const auto bottom = static_cast<int64_t>(params.bottom);
        cx = (left + right) / 2;
        cy = (top + bottom) / 2;
        radius = 0.5 * std::sqrt(squaredLength(right - left, bottom - top));
    }

    // a^2 + b^2, rounded once to the nearest double. |a| and |b| lie below 2^32, so each
    // square fits 64 bits; their sum is kept exactly as a carry and 64 low bits.
    static double squaredLength(int64_t a, int64_t b) {
        const uint64_t magnitudeA = static_cast<uint64_t>(a < 0 ? -a : a);
        const uint64_t magnitudeB = static_cast<uint64_t>(b < 0 ? -b : b);
        const uint64_t low = magnitudeA * magnitudeA + magnitudeB * magnitudeB;  // wraps past 2^64
        const bool carry = low < magnitudeA * magnitudeA;
        if (!carry) return static_cast<double>(low);
        // 2^64 + low, halved: its 64 high bits, with the lowest bit that the halving drops
        // kept as a sticky bit, so that converting them rounds as converting the whole would.
        const uint64_t half = (uint64_t{1} << 63) | (low >> 1) | (low & 1);
        return 2.0 * static_cast<double>(half);
    }

    // The values one frame shares across all its pixels.
    struct FrameValues {
        int32_t fadeWeight;  // C: the incoming picture's weight out of 256
        double innerEdge;    // G: the wave envelope's inner edge, as a distance from the centre
        double phase;        // P: the wave's phase at the centre, in radians
    };

    // C, limited to 256 so that a frame at or past the end never gets a negative weight.
    static int32_t fadeWeight(uint32_t elapsedMs) {
        const double t = static_cast<double>(elapsedMs) * kProgressPerMs;
        if (t < kFadeStart) return 0;
        return std::min(truncToInt32((t - kFadeStart) * kFadePerProgress), kFullWeight);
    }

    FrameValues frameValues(uint32_t elapsedMs) const {
        const double t = static_cast<double>(elapsedMs) * kProgressPerMs;
        // The envelope runs in from -radius to the centre over the first half; then it
        // stays put, or runs on to the rim when the host asked it to keep expanding.
        const double innerEdge = (!params.keepExpanding && t > 0.5) ? 0.0 : 2.0 * ((t - 0.5) * radius);
        return FrameValues{fadeWeight(elapsedMs), innerEdge, static_cast<double>(elapsedMs) * kPhasePerMs};
    }

    // The pixels drawn: the rectangle cut to the work surface, so that a rectangle the
    // host got wrong never writes outside it. Empty when left >= right or top >= bottom.
    struct DrawArea {
        int32_t left, top, right, bottom;
        bool empty() const { return left >= right || top >= bottom; }
    };

    DrawArea drawArea(const EffectContext& context) const {
        const uint32_t right = std::min(params.right, context.width);
        const uint32_t bottom = std::min(params.bottom, context.height);
        // left can exceed any right; keep it from turning negative as a signed value.
        const uint32_t left = std::min(params.left, right);
        const uint32_t top = std::min(params.top, bottom);
        return DrawArea{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
    }

    struct SamplePoint {
        double x, y;
    };

    // Where pixel (x, y), at distance d from the centre, reads both pictures: pushed along
    // the line through the centre by the wave. The centre has no direction and reads itself.
    SamplePoint displacedSample(int32_t x, int32_t y, int64_t dx, int64_t dy, double d,
                                const FrameValues& frame) const {
        if (dx == 0 && dy == 0) return SamplePoint{static_cast<double>(x), static_cast<double>(y)};
        const double ux = static_cast<double>(dx) / d;
        const double uy = static_cast<double>(dy) / d;
        const double s = d - frame.innerEdge;
        // A parabola across the band from the inner edge to radius beyond it, zero at both ends.
        const double amplitude = (s >= 0.0 && radius - s >= 0.0) ? ((radius - s) * s) * kAmplitudeScale : 0.0;
        const double w = amplitude * sine(frame.phase - d * kPhasePerPixel);
        return SamplePoint{(w * ux) + static_cast<double>(x), (w * uy) + static_cast<double>(y)};
    }

    // A sample coordinate as a column or row of the surface: converted where it lies on
    // the surface, else the nearest edge, however far beyond it lies.
    static int32_t onSurface(double v, int32_t last) {
        if (v >= static_cast<double>(last)) return last;
        if (v <= 0.0) return 0;
        return truncToInt32(v);
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const DrawArea area = drawArea(context);
        if (area.empty()) return;
        const FrameValues frame = frameValues(elapsedMs);
        // A sample that falls off the surface reads the nearest pixel on it.
        const auto lastColumn = static_cast<int32_t>(context.width) - 1;
        const auto lastRow = static_cast<int32_t>(context.height) - 1;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int64_t dy = y - cy;
            uint8_t* workRow = rowAt(context.workBase, context.stride, y);
            for (int32_t x = area.left; x < area.right; ++x) {
                const int64_t dx = x - cx;
                const double d = std::sqrt(squaredLength(dx, dy));
                // Outside the disc (the rectangle's corners) the work pixel keeps its value.
                if (!(d < radius)) continue;
                const SamplePoint sample = displacedSample(x, y, dx, dy, d, frame);
                const int32_t sx = onSurface(sample.x, lastColumn);
                const int32_t sy = onSurface(sample.y, lastRow);
                RippleBlend<Pixel>::blendInto(pixelAt<Pixel>(workRow, x),
                                              pixelAt<Pixel>(rowAt(context.fromBase, context.stride, sy), sx),
                                              pixelAt<Pixel>(rowAt(context.toBase, context.stride, sy), sx),
                                              frame.fadeWeight);
            }
        }
    }

private:
    template <class Byte>
    static Byte* rowAt(Byte* base, uint32_t stride, int32_t y) {
        return base + static_cast<size_t>(y) * stride;
    }

    template <class Pixel, class Byte>
    static Byte* pixelAt(Byte* row, int32_t x) {
        return row + static_cast<size_t>(x) * sizeof(Pixel);
    }
};

}  // namespace segue::reference
