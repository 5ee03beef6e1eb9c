#pragma once

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "common/conversion.h"
#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/math.h"
#include "common/pixels.h"
#include "common/pixel_blend.h"
#include "ripple/ripple_params.h"
#include "ripple/ripple_forms.h"
#include "ripple/ripple_row_moves.h"
#include "ripple/ripple_disc_plan.h"
#include "ripple/ripple_plan_drawing.h"

namespace segue {

// dx^2 + dy^2 for the 64-bit differences of two 32-bit coordinates, rounded once to the
// nearest double: exact up to 2^53, and never wrapping. A sum past 2^64 is halved first,
// its lost lowest bit kept as a sticky bit so that the one rounding still comes out right.
inline double sumOfSquares(int64_t dx, int64_t dy) {
    const uint64_t absDx = dx < 0 ? static_cast<uint64_t>(-dx) : static_cast<uint64_t>(dx);
    const uint64_t absDy = dy < 0 ? static_cast<uint64_t>(-dy) : static_cast<uint64_t>(dy);
    const uint64_t squareX = absDx * absDx;  // each below 2^64: the magnitudes are below 2^32
    const uint64_t squareY = absDy * absDy;
    if (squareX <= UINT64_MAX - squareY) return static_cast<double>(squareX + squareY);
    const uint64_t half = (squareX >> 1) + (squareY >> 1) + (squareX & squareY & 1);
    return 2.0 * static_cast<double>(half | ((squareX ^ squareY) & 1));
}

// Circular waves run out from the centre of the host's rectangle and push each pixel's
// sample point along the line through the centre; from 40 % of the time on, the outgoing
// picture fades into the incoming one under the waves. Only pixels inside the rectangle
// and inside the disc of half its diagonal are written.
struct RippleTransition {
    // What it is asked for, and the parameters that say it (the library's table is made from them).
    using Params = RippleParams;
    static constexpr const auto& kParameters = kRippleParameters;
    static constexpr bool kUsesRowTables = false;
    static constexpr bool kPresentsAfterFinalCopy = false;
    // Every frame writes the same pixels (the rectangle's disc), from the pictures alone.
    static constexpr bool kFramesStandAlone = true;
    static constexpr uint32_t kRippleDurationMs = RippleParams::kDurationMs;
    static constexpr double kProgressPerMs = 0.00025;  // t reaches 1 at the end
    static constexpr double kFadeStart = 0.4;
    static constexpr double kFadePerProgress = 426.6666666666667;  // 256 over the last 60 %
    static constexpr int32_t kFullWeight = 256;
    static constexpr double kPhasePerMs = 0.01;
    static constexpr double kAmplitudeScale = ripple::kAmplitudeScale;
    static constexpr double kPhasePerPixel = ripple::kPhasePerPixel;

    // Memory the per-call plan of the fast path may take (it grows with the area's side).
    // Past it, or when the memory cannot be had, every pixel is worked out afresh, step by
    // step, with the same result.
    static constexpr size_t kDefaultPlanByteLimit = size_t{64} << 20;
    size_t planByteLimit = kDefaultPlanByteLimit;
    // How much of both pictures one wedge of the disc covers at most (ripple::wedgesFor).
    uint64_t wedgeBytes = ripple::kWedgeBytes;

    // How the fast path draws its rows, chosen once per call (ripple/ripple_forms.h): every
    // form gives the frames of the plain one, bit for bit. The AVX-512 form is the AVX2 one
    // with moves eight at a time and byte-masked stores for 32-bit pixels; the module built
    // with WebAssembly's SIMD128 draws its rows' pixels in that form.
    using Form = VectorForm;
    Form form = chosenVectorForm();
    // The vector forms draw each wedge from a copy of the part of both pictures it reads
    // (ripple::WedgeCopy), where the disc is cut into more than one wedge.
    bool copiesWedges = true;

    // Per-call constants: the rectangle and its geometry. The centre of a rectangle as
    // large as 32-bit corners allow lies beyond the 32-bit range.
    RippleParams params;
    int64_t cx = 0;
    int64_t cy = 0;
    double radius = 0.0;  // half the rectangle's diagonal

    uint32_t duration(const EffectContext&) const { return kRippleDurationMs; }

    void prepare(const EffectContext& context) {
        prepare(context, RippleParams::unpack(context.param1, context.param2));
    }

    // The rectangle as given, its corners anywhere in the 32-bit range. In 64 bits, so that
    // no sum wraps; for every packed rectangle the values are those of 32-bit arithmetic.
    void prepare(const EffectContext& context, const RippleParams& rectangle) {
        params = rectangle;
        const auto left = static_cast<int64_t>(params.left);
        const auto top = static_cast<int64_t>(params.top);
        const auto right = static_cast<int64_t>(params.right);
        const auto bottom = static_cast<int64_t>(params.bottom);
        cx = (left + right) / 2;
        cy = (top + bottom) / 2;
        radius = 0.5 * std::sqrt(sumOfSquares(right - left, bottom - top));
        plan_.build(drawArea(context), cx, cy, radius, context.bitsPerPixel, context.width, context.height,
                    planByteLimit, wedgeBytes, copiesWedges && form >= Form::Avx2);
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
    // host got wrong never writes outside it.
    using DrawArea = ripple::DrawArea;

    DrawArea drawArea(const EffectContext& context) const {
        const uint32_t right = std::min(params.right, context.width);
        const uint32_t bottom = std::min(params.bottom, context.height);
        // left and top can exceed any right and bottom; keep them from turning negative as
        // signed values.
        const uint32_t left = std::min(params.left, right);
        const uint32_t top = std::min(params.top, bottom);
        return DrawArea{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(right),
                        static_cast<int32_t>(bottom)};
    }

    using SamplePoint = ripple::SamplePoint;

    // Where pixel (x, y), at distance d from the centre, reads both pictures: pushed along
    // the line through the centre by the wave, before it is brought onto the surface.
    struct SampleReal {
        double x, y;
    };

    // The centre has no direction and reads itself.
    SampleReal displacedReal(int32_t x, int32_t y, int64_t dx, int64_t dy, double d, const FrameValues& frame) const {
        if (dx == 0 && dy == 0) return SampleReal{static_cast<double>(x), static_cast<double>(y)};
        const double ux = static_cast<double>(dx) / d;
        const double uy = static_cast<double>(dy) / d;
        const double s = d - frame.innerEdge;
        // A parabola across the band from the inner edge to radius beyond it, zero at both ends.
        const double amplitude = (s >= 0.0 && radius - s >= 0.0) ? ((radius - s) * s) * kAmplitudeScale : 0.0;
        const double w = amplitude * sine(frame.phase - d * kPhasePerPixel);
        return SampleReal{(w * ux) + static_cast<double>(x), (w * uy) + static_cast<double>(y)};
    }

    SamplePoint displacedSample(int32_t x, int32_t y, int64_t dx, int64_t dy, double d,
                                const FrameValues& frame) const {
        const SampleReal sample = displacedReal(x, y, dx, dy, d, frame);
        return SamplePoint{truncToInt32(sample.x), truncToInt32(sample.y)};
    }

    // The column or row of the surface nearest a sample's coordinate: its conversion where
    // it lies on the surface, the nearer edge where it lies beyond, however far.
    static int32_t nearestOnSurface(double v, int32_t last) {
        if (v >= static_cast<double>(last)) return last;
        if (v <= 0.0) return 0;
        return truncToInt32(v);
    }

    // The plain steps, pixel by pixel: when the row plan could not be had. The offsets from
    // the centre and their squares are 64-bit: the centre may lie far off the surface.
    template <class Pixel>
    void drawPixelByPixel(const EffectContext& context, const DrawArea& area, const FrameValues& frame) const {
        // A sample that falls off the surface reads the nearest pixel on it.
        const auto lastColumn = static_cast<int32_t>(context.width) - 1;
        const auto lastRow = static_cast<int32_t>(context.height) - 1;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int64_t dy = y - cy;
            uint8_t* workRow = ripple::rowAt(context.workBase, context.stride, y);
            for (int32_t x = area.left; x < area.right; ++x) {
                const int64_t dx = x - cx;
                const double d = std::sqrt(sumOfSquares(dx, dy));
                // Outside the disc (the rectangle's corners) the work pixel keeps its value.
                if (!(d < radius)) continue;
                const SampleReal sample = displacedReal(x, y, dx, dy, d, frame);
                const int32_t sx = nearestOnSurface(sample.x, lastColumn);
                const int32_t sy = nearestOnSurface(sample.y, lastRow);
                PixelBlend<Pixel>::blendInto(
                    ripple::pixelAt<Pixel>(workRow, x),
                    ripple::pixelAt<Pixel>(ripple::rowAt(context.fromBase, context.stride, sy), sx),
                    ripple::pixelAt<Pixel>(ripple::rowAt(context.toBase, context.stride, sy), sx), frame.fadeWeight);
            }
        }
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
    }

    // The share's rows of offsets, each with the share's own scratch rows; pixel by pixel,
    // the share's band of rows. Without scratch for every share (its memory could not be
    // had), the first share draws the whole frame and the others nothing.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        const DrawArea area = drawArea(context);
        if (area.empty()) return;
        const FrameValues frame = frameValues(elapsedMs);
        if (plan_.built() && plan_.area == area) {
            if (plan_.scratchSets >= share.count) {
                drawShareFromPlan<Pixel>(context, area, frame, plan_.scratch[share.index], share.index, share.count);
            } else if (share.index == 0) {
                drawShareFromPlan<Pixel>(context, area, frame, plan_.scratch[0], 0, 1);
            }
            return;
        }
        const ShareRange rows = shareRange(static_cast<uint32_t>(area.bottom - area.top), share);
        DrawArea band = area;
        band.top = area.top + static_cast<int32_t>(rows.first);
        band.bottom = area.top + static_cast<int32_t>(rows.end);
        if (!band.empty()) drawPixelByPixel<Pixel>(context, band, frame);
    }

    // Scratch rows for every share of frames drawn in `shares` shares.
    void reserveShares(uint32_t shares) { plan_.reserveScratch(shares, planByteLimit); }

    // Whether this call's frames come from the row plan (else pixel by pixel), and the
    // bytes the plan holds.
    bool drawsFromPlan() const { return plan_.built(); }
    uint64_t planBytes() const { return plan_.bytes(); }

private:
    ripple::RowPlan plan_;

    template <class Pixel>
    void drawShareFromPlan(const EffectContext& context, const DrawArea& area, const FrameValues& frame,
                           const ripple::RowScratch& scratch, uint32_t share, uint32_t shares) const {
        const ripple::FrameWave wave{radius, frame.innerEdge, frame.phase};
        ripple::PlanDrawing(plan_, form).draw<Pixel>(context, area, wave, frame.fadeWeight, scratch, share, shares);
    }
};

}  // namespace segue
