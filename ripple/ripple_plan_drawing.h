#pragma once

// A frame of the ripple drawn from the row plan (ripple/ripple_disc_plan.h), wedge by wedge
// and row of offsets by row of offsets, in the call's form; how the shares of a frame
// drawn on several threads divide the work. The same pixels as the pixel-by-pixel
// steps of ripple/ripple.h, bit for bit.

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/pixels.h"
#include "common/vector_tail.h"
#include "common/pixel_blend.h"
#include "ripple/ripple_disc_plan.h"
#include "ripple/ripple_forms.h"
#include "ripple/ripple_row.h"
#include "ripple/ripple_row_moves.h"
#include "ripple/ripple_row_sampler.h"
#include "ripple/ripple_row_scratch.h"
#include "ripple/ripple_wedges.h"

namespace segue::ripple {

class PlanDrawing {
public:
    PlanDrawing(const RowPlan& plan, VectorForm form) : plan_(plan), form_(form) {}

    // Wedge by wedge (Wedges), and in each wedge row of offsets by row of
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
    void draw(const EffectContext& context, const DrawArea& area, const FrameWave& wave, int32_t fadeWeight,
              const RowScratch& scratch, uint32_t share, uint32_t shares) const {
        const RowSampling sampling{scratch.moveX,
                                   scratch.moveY,
                                   context.workBase,
                                   context.fromBase,
                                   context.toBase,
                                   context.stride,
                                   static_cast<int32_t>(context.width) - 1,
                                   static_cast<int32_t>(context.height) - 1,
                                   fadeWeight,
                                   plan_.cx,
                                   plan_.firstAbsDx};
        const bool inVectors = form_ >= VectorForm::Avx2 && samplesFitVectorLanes<Pixel>(sampling);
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

private:
    // Fills the share's copy with the wedge's spans of both pictures blended for this frame
    // (wedgeRowSpans): a sample's pixel depends on nothing but where it lies and
    // the frame's weight, so every pixel of the wedge is then one read of the copy. Notes
    // where each row's spans lie. False, and nothing to read there, should the wedge need
    // more than the copy holds.
    template <class Pixel>
    bool copyWedge(const RowSampling& sampling, const RowScratch& scratch, int32_t wedge) const {
        uint8_t* copy = scratch.wedgeCopy;
        int32_t* rowStarts = scratch.copyRowStarts;
        uint64_t used = 0;
        const auto copySpan = [&](const ColumnSpan& span, int32_t y, int32_t& rowStart) {
            const auto bytes = static_cast<uint64_t>(span.count()) * sizeof(Pixel);
            if (bytes > plan_.copyBytes - used) return false;
            const size_t source =
                static_cast<size_t>(y) * sampling.stride + static_cast<size_t>(span.first) * sizeof(Pixel);
            blendSpan<Pixel>(copy + used, sampling.fromBase + source, sampling.toBase + source, span.count(),
                             sampling.fadeWeight);
            rowStart = static_cast<int32_t>(static_cast<int64_t>(used) - int64_t{span.first} * int64_t{sizeof(Pixel)});
            used += bytes;
            return true;
        };
        for (int32_t y = 0; y <= plan_.reach.lastRow; ++y) {
            const WedgeRowSpans spans = wedgeRowSpans(plan_.wedges, wedge, y, plan_.reach);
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
        i = blendSpanAvx2<Pixel>(out, from, to, count, c);
#endif
        const size_t done = static_cast<size_t>(i) * sizeof(Pixel);
        PixelBlend<Pixel>::blendSpan(out + done, from + done, to + done, count - i, c);
    }

    template <class Pixel>
    WedgeCopy wedgeCopyOf(const RowScratch& scratch) const {
        return WedgeCopy{scratch.copyRowStarts, static_cast<int32_t>(plan_.copyBytes - sizeof(Pixel))};
    }

    // The pixels of one wedge in the rows cy - |dy| and cy + |dy|, up to four runs (left and
    // right of the centre, above and below it).
    template <class Pixel>
    void drawWedgeRows(const RowSampling& sampling, const RowScratch& scratch, bool inVectors, bool fromCopy,
                       const DrawArea& area, const FrameWave& wave, int32_t wedge, int32_t absDy) const {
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
    void computeRowMoves(int32_t absDy, int32_t from, int32_t count, const FrameWave& wave, bool inVectors,
                         const RowScratch& scratch) const {
        double* moveX = scratch.moveX + (from - plan_.firstAbsDx);
        double* moveY = scratch.moveY + (from - plan_.firstAbsDx);
        const int32_t group = inVectors ? 8 : (kPlainStepsHaveVectors ? 2 : 1);
        const auto room = static_cast<int32_t>(plan_.columns) - (from - plan_.firstAbsDx);
        count = std::min((count + group - 1) / group * group, room);
        const auto wholeVectors = [&](int32_t i) {
#if SEGUE_HAS_X86_VECTOR_FORMS
            if (inVectors) {
                if (form_ == VectorForm::Avx512) i += rowMovesAvx512(from, absDy, count, wave, moveX, moveY);
                i += rowMovesAvx2(from + i, absDy, count - i, wave, moveX + i, moveY + i);
            }
#else
            (void)inVectors;
#endif
            // Without vectors the side-by-side sine, which takes every step of every lane,
            // costs more than the sine one at a time.
            if constexpr (kPlainStepsHaveVectors) {
                i += rowMovesSideBySide<2>(from + i, absDy, count - i, wave, moveX + i, moveY + i);
            }
            return i;
        };
        wholeVectorsThenRest(0, count, wholeVectors,
                             [&](int32_t i) { offsetMove(from + i, absDy, wave, moveX[i], moveY[i]); });
    }

    // Pixels first .. end - 1 of row y: first where every pixel samples, asking for the
    // samples' memory as each is found, then the blends, then the stores. The samples
    // scatter along the lines through the centre as far as the largest displacement, and
    // neighbours' samples lie up to 0.15 times the amplitude apart.
    template <class Pixel, bool kAboveCentre>
    void drawRow(const RowSampling& sampling, const RowScratch& scratch, int32_t y, int32_t first, int32_t end) const {
#if SEGUE_HAS_WASM_SIMD_FORMS
        if (form_ == VectorForm::Simd128) {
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
        PixelBlend<Pixel>::storeRow(work, blended, count);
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
        const WedgeCopy copy = wedgeCopyOf<Pixel>(scratch);
        const WedgeCopy* readsCopy = fromCopy ? &copy : nullptr;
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
            prefetchFirstInCopyAvx2(scratch.wedgeCopy, samples, known);
        } else {
            prefetchFirstSamplesAvx2(sampling, samples, known);
        }
        for (int k = 0; k < runCount; ++k) {
            uint8_t* work = rowAt(sampling.workBase, sampling.stride, runs[k].y) +
                            static_cast<size_t>(runs[k].first) * sizeof(Pixel);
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
            if (form_ == VectorForm::Avx512) {
                wholeVectorsThenRest(
                    0, count, [&](int32_t) { return readCopyIntoWorkAvx512(copy, samples, count, ahead, work); },
                    [&](int32_t i) {
                        PixelBlend<uint32_t>::storeBlended(pixelAt<uint32_t>(work, i),
                                                           loadPixel<uint32_t>(copy + samples[i], 0));
                    });
                return;
            }
        }
        Pixel* blended = scratch.words<Pixel>(2);
        wholeVectorsThenRest(
            0, count, [&](int32_t) { return readCopyAvx2<Pixel>(copy, samples, count, ahead, blended); },
            [&](int32_t i) { blended[i] = loadPixel<Pixel>(copy + samples[i], 0); });
        PixelBlend<Pixel>::storeRow(work, blended, count);
    }

    template <class Pixel>
    void blendRunInVectors(const RowSampling& sampling, const RowScratch& scratch, const uint32_t* samples,
                           int32_t count, int32_t ahead, uint8_t* work) const {
        if constexpr (sizeof(Pixel) == sizeof(uint32_t)) {
            if (form_ == VectorForm::Avx512) {
                wholeVectorsThenRest(
                    0, count,
                    [&](int32_t) { return blendSamplesIntoWorkAvx512(sampling, samples, count, ahead, work); },
                    [&](int32_t i) {
                        PixelBlend<uint32_t>::storeBlended(pixelAt<uint32_t>(work, i),
                                                           blendedSample<uint32_t>(sampling, samples[i]));
                    });
                return;
            }
        }
        Pixel* blended = scratch.words<Pixel>(2);
        wholeVectorsThenRest(
            0, count, [&](int32_t) { return blendSamplesAvx2<Pixel>(sampling, samples, count, ahead, blended); },
            [&](int32_t i) { blended[i] = blendedSample<Pixel>(sampling, samples[i]); });
        PixelBlend<Pixel>::storeRow(work, blended, count);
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
        if (first < leftEnd) {
            wholeVectorsThenRest(
                first, leftEnd,
                [&](int32_t x) { return drawPixelsSimd128<Pixel, true, kAboveCentre>(sampling, y, x, leftEnd); },
                [&](int32_t x) { drawPixelFromPlan<Pixel, true, kAboveCentre>(sampling, workRow, x, row); });
        }
        const int32_t rightStart = std::max(first, sampling.cx);
        if (rightStart < end) {
            wholeVectorsThenRest(
                rightStart, end,
                [&](int32_t x) { return drawPixelsSimd128<Pixel, false, kAboveCentre>(sampling, y, x, end); },
                [&](int32_t x) { drawPixelFromPlan<Pixel, false, kAboveCentre>(sampling, workRow, x, row); });
        }
    }

    template <class Pixel, bool kLeftOfCentre, bool kAboveCentre>
    static void drawPixelFromPlan(const RowSampling& sampling, uint8_t* workRow, int32_t x, double y) {
        const size_t sample = sampleOf<Pixel, kLeftOfCentre, kAboveCentre>(sampling, x, y);
        PixelBlend<Pixel>::blendInto(pixelAt<Pixel>(workRow, x), sampling.fromBase + sample, sampling.toBase + sample,
                                     sampling.fadeWeight);
    }
#endif

    const RowPlan& plan_;
    VectorForm form_;
};

}  // namespace segue::ripple
