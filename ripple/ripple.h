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
#include "ripple/ripple_blend.h"
#include "ripple/ripple_params.h"
#include "ripple/ripple_forms.h"
#include "ripple/ripple_row_moves.h"
#include "ripple/ripple_disc_plan.h"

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

    void prepare(const EffectContext& context) { prepare(context, RippleParams::unpack(context.param1, context.param2)); }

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
        int32_t fadeWeight;   // C: the incoming picture's weight out of 256
        double innerEdge;     // G: the wave envelope's inner edge, as a distance from the centre
        double phase;         // P: the wave's phase at the centre, in radians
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

    struct SamplePoint {
        int32_t x, y;
    };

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

    SamplePoint displacedSample(int32_t x, int32_t y, int64_t dx, int64_t dy, double d, const FrameValues& frame) const {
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
                drawFromRowPlan<Pixel>(context, area, frame, plan_.scratch[share.index], share.index, share.count);
            } else if (share.index == 0) {
                drawFromRowPlan<Pixel>(context, area, frame, plan_.scratch[0], 0, 1);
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
    using RowSampling = ripple::RowSampling;
    using RowScratch = ripple::RowScratch;
    ripple::RowPlan plan_;

    // Wedge by wedge (ripple::Wedges), and in each wedge row of offsets by row of
    // offsets, each serving the rows cy - |dy| and cy + |dy|: first how far its offsets' pixels
    // move this frame, once for the up to four pixels that share each, then the rows.
    // Pixels outside the disc (the rectangle's corners) keep their values; those of a row
    // inside it are the columns nearer to cx than the row's discEnd.
    // Where every share copies the wedges it draws, the shares take whole wedges in turn,
    // each copying only its own. Otherwise this draws the offset rows firstAbsDy + share,
    // firstAbsDy + share + shares, and so on: the shares' rows of pixels never meet, every
    // share gets rows near the centre and far from it, and the shares work in the same
    // wedge at about the same time, on the same memory.
    template <class Pixel>
    void drawFromRowPlan(const EffectContext& context, const DrawArea& area, const FrameValues& frame,
                         const RowScratch& scratch, uint32_t share, uint32_t shares) const {
        const RowSampling sampling{scratch.moveX, scratch.moveY, context.workBase, context.fromBase, context.toBase,
                           context.stride, static_cast<int32_t>(context.width) - 1, static_cast<int32_t>(context.height) - 1,
                           frame.fadeWeight, plan_.cx, plan_.firstAbsDx};
        const bool inVectors = form >= Form::Avx2 && samplesFitVectorLanes<Pixel>(sampling);
        const ripple::FrameWave wave{radius, frame.innerEdge, frame.phase};
        const auto wedges = static_cast<uint32_t>(plan_.wedges.count);
        const bool sharesTakeWedges = inVectors && plan_.copyBytes != 0 && wedges >= shares;
        const uint32_t firstWedge = sharesTakeWedges ? share : 0;
        const uint32_t wedgeStep = sharesTakeWedges ? shares : 1;
        const uint32_t firstRow = sharesTakeWedges ? 0 : share;
        const uint32_t rowStep = sharesTakeWedges ? 1 : shares;
        for (uint32_t wedge = firstWedge; wedge < wedges; wedge += wedgeStep) {
            const auto j = static_cast<int32_t>(wedge);
            const bool fromCopy = inVectors && scratch.wedgeCopy != nullptr && copyWedge<Pixel>(sampling, scratch, j);
            for (int64_t row = int64_t{plan_.firstAbsDy} + firstRow; row <= plan_.lastAbsDy; row += rowStep) {
                drawWedgeRows<Pixel>(sampling, scratch, inVectors, fromCopy, area, wave, j, static_cast<int32_t>(row));
            }
        }
    }

    // Fills the share's copy with the wedge's spans of both pictures blended for this frame
    // (ripple::wedgeRowSpans): a sample's pixel depends on nothing but where it lies and
    // the frame's weight, so every pixel of the wedge is then one read of the copy. Notes
    // where each row's spans lie. False, and nothing to read there, should the wedge need
    // more than the copy holds.
    template <class Pixel>
    bool copyWedge(const RowSampling& sampling, const RowScratch& scratch, int32_t wedge) const {
        uint8_t* copy = scratch.wedgeCopy;
        int32_t* rowStarts = scratch.copyRowStarts;
        uint64_t used = 0;
        const auto copySpan = [&](const ripple::ColumnSpan& span, int32_t y, int32_t& rowStart) {
            const auto bytes = static_cast<uint64_t>(span.count()) * sizeof(Pixel);
            if (bytes > plan_.copyBytes - used) return false;
            const size_t source = static_cast<size_t>(y) * sampling.stride + static_cast<size_t>(span.first) * sizeof(Pixel);
            blendSpan<Pixel>(copy + used, sampling.fromBase + source, sampling.toBase + source, span.count(), sampling.fadeWeight);
            rowStart = static_cast<int32_t>(static_cast<int64_t>(used) - int64_t{span.first} * int64_t{sizeof(Pixel)});
            used += bytes;
            return true;
        };
        for (int32_t y = 0; y <= plan_.reach.lastRow; ++y) {
            const ripple::WedgeRowSpans spans = ripple::wedgeRowSpans(plan_.wedges, wedge, y, plan_.reach);
            int32_t& left = rowStarts[2 * static_cast<size_t>(y)];
            int32_t& right = rowStarts[2 * static_cast<size_t>(y) + 1];
            if (!copySpan(spans.left, y, left)) return false;
            if (spans.shared) {
                right = left;
            } else if (!copySpan(spans.right, y, right)) {
                return false;
            }
        }
        return true;
    }

    // The copy is filled only where the vector forms draw.
    template <class Pixel>
    static void blendSpan(uint8_t* out, const uint8_t* from, const uint8_t* to, int32_t count, int32_t c) {
        int32_t i = 0;
#if SEGUE_HAS_X86_VECTOR_FORMS
        i = ripple::blendSpanAvx2<Pixel>(out, from, to, count, c);
#endif
        const size_t done = static_cast<size_t>(i) * sizeof(Pixel);
        RippleBlend<Pixel>::blendSpan(out + done, from + done, to + done, count - i, c);
    }

    template <class Pixel>
    ripple::WedgeCopy wedgeCopyOf(const RowScratch& scratch) const {
        return ripple::WedgeCopy{scratch.copyRowStarts,
                                 static_cast<int32_t>(plan_.copyBytes - sizeof(Pixel))};
    }

    // The pixels of one wedge in the rows cy - |dy| and cy + |dy|, up to four runs (left and
    // right of the centre, above and below it).
    template <class Pixel>
    void drawWedgeRows(const RowSampling& sampling, const RowScratch& scratch, bool inVectors, bool fromCopy,
                       const DrawArea& area, const ripple::FrameWave& wave, int32_t wedge, int32_t absDy) const {
        const int32_t cx = plan_.cx;
        const int32_t cy = plan_.cy;
        // The row through the centre is drawn as a row below it.
        const bool drawsAbove = absDy > 0 && cy - absDy >= area.top && cy - absDy < area.bottom;
        const bool drawsBelow = cy + absDy >= area.top && cy + absDy < area.bottom;
        if (!drawsAbove && !drawsBelow) return;
        // Every offset of the wedge's run is inside the disc: below the row's discEnd.
        const int32_t discEnd = plan_.discEnd[absDy - plan_.firstAbsDy];
        const int32_t firstAbsDx = std::min(plan_.wedges.start(wedge, absDy, plan_.firstAbsDx), discEnd);
        const int32_t endAbsDx = std::min(plan_.wedges.start(wedge + 1, absDy, plan_.firstAbsDx), discEnd);
        // Columns cx + |dx| right of the centre (|dx| from 0), cx - |dx| left of it (|dx| from 1).
        const int32_t rightFirst = std::max(area.left, cx + firstAbsDx);
        const int32_t rightEnd = std::min(area.right, cx + endAbsDx);
        const int32_t leftFirst = std::max(area.left, cx - endAbsDx + 1);
        const int32_t leftEnd = std::min({area.right, cx - firstAbsDx + 1, cx});
        const bool drawsRight = rightFirst < rightEnd;
        const bool drawsLeft = leftFirst < leftEnd;
        if (!drawsRight && !drawsLeft) return;
        computeRowMoves(absDy, firstAbsDx, endAbsDx - firstAbsDx, wave, inVectors, scratch);
        RowRun runs[4];
        int runCount = 0;
        for (const bool above : {true, false}) {
            if (above ? !drawsAbove : !drawsBelow) continue;
            const int32_t y = above ? cy - absDy : cy + absDy;
            if (drawsLeft) runs[runCount++] = RowRun{y, leftFirst, leftEnd, above};
            if (drawsRight) runs[runCount++] = RowRun{y, rightFirst, rightEnd, above};
        }
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (inVectors) {
            drawRunsInVectors<Pixel>(sampling, scratch, runs, runCount, fromCopy);
            return;
        }
#else
        (void)fromCopy;
#endif
        for (int k = 0; k < runCount; ++k) {
            if (runs[k].above) {
                drawRow<Pixel, true>(sampling, scratch, runs[k].y, runs[k].first, runs[k].end);
            } else {
                drawRow<Pixel, false>(sampling, scratch, runs[k].y, runs[k].first, runs[k].end);
            }
        }
    }

    // Pixels first .. end - 1 of row y, all inside the disc.
    struct RowRun {
        int32_t y, first, end;
        bool above;  // of the centre
    };

    // The moves of count offsets of the row of offsets |dy| from |dx| = from on, all inside the disc.
    // Side by side, the moves are taken in whole groups where the scratch row has room:
    // the offsets past the run are of no pixel drawn now, and cost less in a group than
    // the run's last few one by one.
    void computeRowMoves(int32_t absDy, int32_t from, int32_t count, const ripple::FrameWave& wave, bool inVectors,
                         const RowScratch& scratch) const {
        double* moveX = scratch.moveX + (from - plan_.firstAbsDx);
        double* moveY = scratch.moveY + (from - plan_.firstAbsDx);
        const int32_t group = inVectors ? 8 : (kPlainStepsHaveVectors ? 2 : 1);
        const auto room = static_cast<int32_t>(plan_.columns) - (from - plan_.firstAbsDx);
        count = std::min((count + group - 1) / group * group, room);
        int32_t i = 0;
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (inVectors) {
            i = form == Form::Avx512 ? ripple::rowMovesAvx512(from, absDy, count, wave, moveX, moveY) : 0;
            i += ripple::rowMovesAvx2(from + i, absDy, count - i, wave, moveX + i, moveY + i);
        }
#else
        (void)inVectors;
#endif
        // Without vectors the side-by-side sine, which takes every step of every lane,
        // costs more than the sine one at a time.
        if constexpr (kPlainStepsHaveVectors) {
            i += ripple::rowMovesSideBySide<2>(from + i, absDy, count - i, wave, moveX + i, moveY + i);
        }
        for (; i < count; ++i) ripple::offsetMove(from + i, absDy, wave, moveX[i], moveY[i]);
    }

    // Pixels first .. end - 1 of row y: first where every pixel samples, asking for the
    // samples' memory as each is found, then the blends, then the stores. The samples
    // scatter along the lines through the centre as far as the largest displacement, and
    // neighbours' samples lie up to 0.15 times the amplitude apart.
    template <class Pixel, bool kAboveCentre>
    void drawRow(const RowSampling& sampling, const RowScratch& scratch, int32_t y, int32_t first, int32_t end) const {
#if SEGUE_HAS_WASM_SIMD_FORMS
        if (form == Form::Simd128) {
            drawRowSimd128<Pixel, kAboveCentre>(sampling, y, first, end);
            return;
        }
#endif
        uint8_t* work = rowAt(sampling.workBase, sampling.stride, y) + static_cast<size_t>(first) * sizeof(Pixel);
        Pixel* blended = scratch.words<Pixel>(2);
        const int32_t count = end - first;
        size_t* samples = scratch.samples;
        findRowSamples<Pixel, kAboveCentre>(sampling, y, first, end, samples);
        blendRow<Pixel>(sampling, scratch, count, samples, blended);
        RippleBlend<Pixel>::storeRow(work, blended, count);
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // The runs of a wedge's rows in the vector forms: first where all their pixels sample,
    // one run after another in one list, then the blends run by run, each asking for the
    // memory of samples well ahead of it, on into the next runs.
    // With the wedge in the share's copy, the samples are offsets into the copy, and the
    // pixels there are blended already.
    template <class Pixel>
    void drawRunsInVectors(const RowSampling& sampling, const RowScratch& scratch, const RowRun* runs, int runCount,
                           bool fromCopy) const {
        uint32_t* samples = scratch.vectorSamples;
        const ripple::WedgeCopy copy = wedgeCopyOf<Pixel>(scratch);
        const ripple::WedgeCopy* readsCopy = fromCopy ? &copy : nullptr;
        int32_t starts[4];
        int32_t known = 0;
        for (int k = 0; k < runCount; ++k) {
            starts[k] = known;
            if (runs[k].above) {
                findVectorRowSamples<Pixel, true>(sampling, readsCopy, runs[k].y, runs[k].first, runs[k].end,
                                                  samples + known);
            } else {
                findVectorRowSamples<Pixel, false>(sampling, readsCopy, runs[k].y, runs[k].first, runs[k].end,
                                                   samples + known);
            }
            known += runs[k].end - runs[k].first;
        }
        if (fromCopy) {
            ripple::prefetchFirstInCopyAvx2(scratch.wedgeCopy, samples, known);
        } else {
            ripple::prefetchFirstSamplesAvx2(sampling, samples, known);
        }
        for (int k = 0; k < runCount; ++k) {
            uint8_t* work =
                rowAt(sampling.workBase, sampling.stride, runs[k].y) + static_cast<size_t>(runs[k].first) * sizeof(Pixel);
            const int32_t count = runs[k].end - runs[k].first;
            if (fromCopy) {
                readRunFromCopy<Pixel>(scratch, samples + starts[k], count, known - starts[k], work);
            } else {
                blendRunInVectors<Pixel>(sampling, scratch, samples + starts[k], count, known - starts[k], work);
            }
        }
    }

    // The run's pixels from the wedge's copy, where they are blended already, stored as
    // blendRunInVectors stores its own.
    template <class Pixel>
    void readRunFromCopy(const RowScratch& scratch, const uint32_t* samples, int32_t count, int32_t ahead,
                         uint8_t* work) const {
        const uint8_t* copy = scratch.wedgeCopy;
        if constexpr (sizeof(Pixel) == sizeof(uint32_t)) {
            if (form == Form::Avx512) {
                int32_t i = ripple::readCopyIntoWorkAvx512(copy, samples, count, ahead, work);
                for (; i < count; ++i) {
                    RippleBlend<uint32_t>::storeBlended(work + static_cast<size_t>(i) * sizeof(uint32_t),
                                                        loadPixel<uint32_t>(copy + samples[i], 0));
                }
                return;
            }
        }
        Pixel* blended = scratch.words<Pixel>(2);
        int32_t i = ripple::readCopyAvx2<Pixel>(copy, samples, count, ahead, blended);
        for (; i < count; ++i) blended[i] = loadPixel<Pixel>(copy + samples[i], 0);
        RippleBlend<Pixel>::storeRow(work, blended, count);
    }

    template <class Pixel>
    void blendRunInVectors(const RowSampling& sampling, const RowScratch& scratch, const uint32_t* samples, int32_t count,
                           int32_t ahead, uint8_t* work) const {
        if constexpr (sizeof(Pixel) == sizeof(uint32_t)) {
            if (form == Form::Avx512) {
                int32_t i = ripple::blendSamplesIntoWorkAvx512(sampling, samples, count, ahead, work);
                for (; i < count; ++i) {
                    RippleBlend<uint32_t>::storeBlended(work + static_cast<size_t>(i) * sizeof(uint32_t),
                                                        blendedSample<uint32_t>(sampling, samples[i]));
                }
                return;
            }
        }
        Pixel* blended = scratch.words<Pixel>(2);
        int32_t i = ripple::blendSamplesAvx2<Pixel>(sampling, samples, count, ahead, blended);
        for (; i < count; ++i) blended[i] = blendedSample<Pixel>(sampling, samples[i]);
        RippleBlend<Pixel>::storeRow(work, blended, count);
    }
#endif

    // Where pixels first .. end - 1 of row y sample, as byte offsets into the pictures.
    // The columns left of the centre read the moves backwards and negate the move along
    // x; a row above the centre negates the move along y. Negating is exact, so
    // -(w * |dx| / d) is the w * (dx / d) of the plain steps, bit for bit.
    template <class Pixel, bool kAboveCentre>
    static void findRowSamples(const RowSampling& sampling, int32_t y, int32_t first, int32_t end, size_t* samples) {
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
    // findRowSamples with the vector form taking eight pixels at a time while eight lie on
    // one side of the centre. Samples lie below 2^31 (samplesFitVectorLanes); with a copy,
    // they are offsets into it.
    template <class Pixel, bool kAboveCentre>
    static void findVectorRowSamples(const RowSampling& sampling, const ripple::WedgeCopy* copy, int32_t y, int32_t first,
                                     int32_t end, uint32_t* samples) {
        const int32_t leftEnd = std::min(end, sampling.cx);
        if (first < leftEnd) findVectorSideSamples<Pixel, true, kAboveCentre>(sampling, copy, y, first, first, leftEnd, samples);
        const int32_t rightStart = std::max(first, sampling.cx);
        if (rightStart < end) findVectorSideSamples<Pixel, false, kAboveCentre>(sampling, copy, y, first, rightStart, end, samples);
    }

    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static void findVectorSideSamples(const RowSampling& sampling, const ripple::WedgeCopy* copy, int32_t y, int32_t first,
                                      int32_t x, int32_t end, uint32_t* samples) {
        const auto row = static_cast<double>(y);
        if (copy == nullptr) {
            x = ripple::findSamplesAvx2<Pixel, kLeftOfCentre, kAboveCentre>(sampling, y, first, x, end, samples);
            for (; x < end; ++x) samples[x - first] = vectorSampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, row);
            return;
        }
        x = ripple::findSamplesInCopyAvx2<Pixel, kLeftOfCentre, kAboveCentre>(sampling, *copy, y, first, x, end, samples);
        for (; x < end; ++x) {
            const SamplePoint point = samplePointOf<kLeftOfCentre, kAboveCentre>(sampling, x, row);
            samples[x - first] = ripple::sampleInCopy(*copy, point.x, point.y, sampling.cx, sizeof(Pixel));
        }
    }

    // A sample as the vector forms keep it (ripple/ripple_table.h, vectorSampleOffset): a
    // 16-bit pixel in a row's last column one byte early, read in the word that ends with it.
    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static uint32_t vectorSampleOf(const RowSampling& sampling, int32_t x, double y) {
        int32_t sx = 0;
        const auto sample = static_cast<uint32_t>(sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y, sx));
        return sizeof(Pixel) == sizeof(uint16_t) && sx == sampling.lastColumn ? sample - 1 : sample;
    }
#endif

#if SEGUE_HAS_WASM_SIMD_FORMS
    // Pixels first .. end - 1 of row y in the SIMD128 form, a register at a time on each
    // side of the centre; the few a side leaves, one by one.
    template <class Pixel, bool kAboveCentre>
    static void drawRowSimd128(const RowSampling& sampling, int32_t y, int32_t first, int32_t end) {
        const auto row = static_cast<double>(y);
        uint8_t* workRow = rowAt(sampling.workBase, sampling.stride, y);
        const int32_t leftEnd = std::min(end, sampling.cx);
        int32_t x = first < leftEnd ? ripple::drawPixelsSimd128<Pixel, true, kAboveCentre>(sampling, y, first, leftEnd) : first;
        for (; x < leftEnd; ++x) drawPixelFromPlan<Pixel, true, kAboveCentre>(sampling, workRow, x, row);
        const int32_t rightStart = std::max(first, sampling.cx);
        x = rightStart < end ? ripple::drawPixelsSimd128<Pixel, false, kAboveCentre>(sampling, y, rightStart, end) : rightStart;
        for (; x < end; ++x) drawPixelFromPlan<Pixel, false, kAboveCentre>(sampling, workRow, x, row);
    }

    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static void drawPixelFromPlan(const RowSampling& sampling, uint8_t* workRow, int32_t x, double y) {
        const size_t sample = sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y);
        RippleBlend<Pixel>::blendInto(pixelAt<Pixel>(workRow, x), sampling.fromBase + sample, sampling.toBase + sample,
                                      sampling.fadeWeight);
    }
#endif

    // The plan is built only where every sample's coordinates convert with a plain
    // conversion as the general one would (ripple::displacementsConvertPlainly): each
    // converts without the general conversion's tests. The sample's memory in both
    // pictures is asked for at once.
    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static size_t sampleOf(const RowSampling& sampling, int32_t x, double y) {
        int32_t sx = 0;
        return sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y, sx);
    }

    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static size_t sampleOf(const RowSampling& sampling, int32_t x, double y, int32_t& sx) {
        const SamplePoint point = samplePointOf<kLeftOfCentre, kAboveCentre>(sampling, x, y);
        sx = point.x;
        const size_t sample = sampleAt<Pixel>(sampling, point.x, point.y);
        __builtin_prefetch(sampling.fromBase + sample);
        __builtin_prefetch(sampling.toBase + sample);
        return sample;
    }

    template <bool kLeftOfCentre, bool kAboveCentre>
    static SamplePoint samplePointOf(const RowSampling& sampling, int32_t x, double y) {
        const auto move = static_cast<size_t>((kLeftOfCentre ? sampling.cx - x : x - sampling.cx) - sampling.firstAbsDx);
        const double sampleX = (kLeftOfCentre ? -sampling.moveX[move] : sampling.moveX[move]) + static_cast<double>(x);
        const double sampleY = (kAboveCentre ? -sampling.moveY[move] : sampling.moveY[move]) + y;
        return SamplePoint{clampToSurface(truncInRange(sampleX), sampling.lastColumn),
                           clampToSurface(truncInRange(sampleY), sampling.lastRow)};
    }

    template <class Pixel>
    static size_t sampleAt(const RowSampling& sampling, int32_t sx, int32_t sy) {
        return static_cast<size_t>(sy) * sampling.stride + static_cast<size_t>(sx) * sizeof(Pixel);
    }

    // 0 .. last; samples seldom fall off the surface, so one test mostly decides.
    static int32_t clampToSurface(int32_t v, int32_t last) {
        if (static_cast<uint32_t>(v) <= static_cast<uint32_t>(last)) [[likely]] return v;
        return v < 0 ? 0 : last;
    }

    // The row's pixels, from their samples: gathered, then blended all at once, byte by
    // byte side by side where the processor has vectors, else word by word (the same
    // bytes). The gathering loop holds little besides its reads, so that many are under
    // way at once.
    template <class Pixel>
    static void blendRow(const RowSampling& sampling, const RowScratch& scratch, int32_t count, const size_t* samples,
                         Pixel* blended) {
        Pixel* fromWords = scratch.words<Pixel>(0);
        Pixel* toWords = scratch.words<Pixel>(1);
        for (int32_t i = 0; i < count; ++i) {
            fromWords[i] = loadPixel<Pixel>(sampling.fromBase + samples[i], 0);
            toWords[i] = loadPixel<Pixel>(sampling.toBase + samples[i], 0);
        }
        if constexpr (!kPlainStepsHaveVectors) {
            const int32_t c = sampling.fadeWeight;
            for (int32_t i = 0; i < count; ++i) blended[i] = RippleBlend<Pixel>::blend(fromWords[i], toWords[i], c);
            return;
        }
        RippleBlend<Pixel>::blendWords(blended, fromWords, toWords, count, sampling.fadeWeight);
    }

    // The pixel at a sample the vector forms keep.
    template <class Pixel>
    static Pixel blendedSample(const RowSampling& sampling, uint32_t vectorSample) {
        const size_t sample = ripple::vectorSampleOffset(vectorSample);
        return RippleBlend<Pixel>::blend(loadPixel<Pixel>(sampling.fromBase + sample, 0), loadPixel<Pixel>(sampling.toBase + sample, 0),
                                         sampling.fadeWeight);
    }

    // The vector forms gather with signed 32-bit byte offsets: every sample of the
    // surface, and the word read at it, must lie below 2^31.
    template <class Pixel>
    static bool samplesFitVectorLanes(const RowSampling& sampling) {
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

    // The plain steps, pixel by pixel: when the row plan could not be had. The offsets from
    // the centre and their squares are 64-bit: the centre may lie far off the surface.
    template <class Pixel>
    void drawPixelByPixel(const EffectContext& context, const DrawArea& area, const FrameValues& frame) const {
        // A sample that falls off the surface reads the nearest pixel on it.
        const auto lastColumn = static_cast<int32_t>(context.width) - 1;
        const auto lastRow = static_cast<int32_t>(context.height) - 1;
        for (int32_t y = area.top; y < area.bottom; ++y) {
            const int64_t dy = y - cy;
            uint8_t* workRow = rowAt(context.workBase, context.stride, y);
            for (int32_t x = area.left; x < area.right; ++x) {
                const int64_t dx = x - cx;
                const double d = std::sqrt(sumOfSquares(dx, dy));
                // Outside the disc (the rectangle's corners) the work pixel keeps its value.
                if (!(d < radius)) continue;
                const SampleReal sample = displacedReal(x, y, dx, dy, d, frame);
                const int32_t sx = nearestOnSurface(sample.x, lastColumn);
                const int32_t sy = nearestOnSurface(sample.y, lastRow);
                RippleBlend<Pixel>::blendInto(pixelAt<Pixel>(workRow, x),
                                              pixelAt<Pixel>(rowAt(context.fromBase, context.stride, sy), sx),
                                              pixelAt<Pixel>(rowAt(context.toBase, context.stride, sy), sx),
                                              frame.fadeWeight);
            }
        }
    }

    template <class Byte>
    static Byte* rowAt(Byte* base, uint32_t stride, int32_t y) {
        return base + static_cast<size_t>(y) * stride;
    }

    template <class Pixel, class Byte>
    static Byte* pixelAt(Byte* row, int32_t x) {
        return row + static_cast<size_t>(x) * sizeof(Pixel);
    }
};

}  // namespace segue
