#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>

#include "common/conversion.h"
#include "common/cpu_features.h"
#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/math.h"
#include "common/pixels.h"
#include "common/vector_tail.h"
#include "flip/flip_forms.h"
#include "flip/flip_params.h"
#include "flip/flip_plan.h"

namespace segue {

// The card turn: the picture turns about its vertical centre line in perspective, the
// outgoing picture in the first half of the duration, the incoming one (read mirrored)
// in the second. Wherever the turned card does not cover the surface, the fill value.
struct FlipTransition {
    // What it is asked for, and the parameters that say it (the library's table is made from them).
    using Params = FlipParams;
    static constexpr const auto& kParameters = kFlipParameters;
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = false;
    // Every frame writes every pixel, from the pictures and the fill alone.
    static constexpr bool kFramesStandAlone = true;
    static constexpr uint32_t kDefaultDistancePercent = FlipParams::kDefaultDistancePercent;
    // Slightly short of pi: at phase 1 the card stops about 6.5e-7 rad before a half turn.
    static constexpr double kHalfTurn = 3.141592;
    static constexpr double kPercent = 0.01;

    // Set: flip_white's all-bits-set fill; clear: flip_black's all-bits-clear fill.
    bool fillAllBitsSet = false;
    // How runs of columns are drawn: one pixel at a time, or with the wider instructions
    // of this processor (flip/flip_forms.h). Every form gives the same frames.
    using Form = VectorForm;
    Form form = chosenVectorForm();

    // The scratch below is the transition's own: it is built from its fill (and, to test
    // every form, its form), never as an aggregate.
    FlipTransition() = default;
    explicit FlipTransition(bool fillAllBitsSet, Form form = chosenVectorForm())
        : fillAllBitsSet(fillAllBitsSet), form(form) {}

    // What this call was asked for.
    FlipParams params{};

    // Per-call constants.
    uint32_t cx = 0;                 // the turning axis column
    uint32_t cy = 0;                 // the centre row
    uint32_t distancePercent = 0;    // p
    float distance = 0.0f;           // D, the viewing distance in pixels
    float widthReal = 0.0f;          // Wf
    float distancePlusWidth = 0.0f;  // E
    float distanceRatio = 0.0f;      // K = D / E

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    // A CGEffect call's packed parameters.
    void prepare(const EffectContext& context) { prepare(context, FlipParams::unpack(context.param1, context.param2)); }

    void prepare(const EffectContext& context, const FlipParams& asked) {
        params = asked;
        distancePercent = params.distancePercent != 0 ? params.distancePercent : kDefaultDistancePercent;
        const uint32_t widthTimesPercent = context.width * distancePercent;  // wraps, as unsigned
        distance = static_cast<float>(static_cast<double>(widthTimesPercent) * kPercent);
        widthReal = static_cast<float>(context.width);
        distancePlusWidth = static_cast<float>(static_cast<double>(distance) + static_cast<double>(widthReal));
        distanceRatio = static_cast<float>(static_cast<double>(distance) / static_cast<double>(distancePlusWidth));
        cx = context.width / 2;
        cy = context.height / 2;
        // The call's plan, beside those of the shares already reserved.
        holdPlans(sizeof(StripPlan) <= planByteLimit ? std::max(planCount_, 1u) : 0);
    }

    // The values one frame shares across all its columns.
    struct FramePose {
        float sine;          // s
        double cosDistance;  // C = c * D
        bool showsIncoming;  // the second half: toSurface, read mirrored
    };

    FramePose poseAt(const EffectContext&, uint32_t elapsedMs) const {
        const double t = static_cast<double>(elapsedMs) / static_cast<double>(static_cast<int32_t>(params.durationMs));
        const float tf = static_cast<float>(t);
        const double angle = t * kHalfTurn;
        const float c = static_cast<float>(cosine(angle));
        const float s = static_cast<float>(sine(angle));
        return FramePose{s, static_cast<double>(c) * static_cast<double>(distance), tf >= 0.5f};
    }

    // Where work column x reads from: the source column (before mirroring) and the row
    // scale. inside is false when the column falls outside the picture and is filled.
    struct ColumnSource {
        bool inside;
        int32_t srcX;
        float rowScale;  // V
    };

    ColumnSource columnSource(const EffectContext& context, const FramePose& pose, int32_t x) const {
        const int32_t dx = wrappingSub(x, static_cast<int32_t>(cx));
        const double s = pose.sine;
        const double q = (static_cast<double>(dx) * static_cast<double>(distancePlusWidth)) /
                         (static_cast<double>(dx) * s + pose.cosDistance);
        const float qf = static_cast<float>(q);
        const int32_t srcX =
            wrappingAdd(truncToInt32(q * static_cast<double>(distanceRatio)), static_cast<int32_t>(cx));
        if (srcX < 0 || srcX >= static_cast<int32_t>(context.width)) return ColumnSource{false, srcX, 0.0f};
        const double D = distance;
        const float rowScale = static_cast<float>(((static_cast<double>(widthReal) - static_cast<double>(qf) * s) + D) /
                                                  D * static_cast<double>(distanceRatio));
        return ColumnSource{true, srcX, rowScale};
    }

    int32_t sourceRow(int32_t y, float rowScale) const {
        const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
        return wrappingAdd(truncToInt32(static_cast<double>(dy) * static_cast<double>(rowScale)),
                           static_cast<int32_t>(cy));
    }

    static constexpr int32_t kStripColumns = flip::kStripColumns;
    static constexpr uint64_t kPrefetchFromBytes = uint64_t{2} << 20;
    static constexpr int32_t kPrefetchRowsAhead = 3;
    static constexpr int32_t kPrefetchColumnStep = 4;
    static constexpr int32_t kRowsTogether = flip::kRowsTogether;

    // Shares of a frame split the columns at multiples of this: a cache line of 32-bit pixels.
    static constexpr uint32_t kShareColumnGrain = 16;

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
    }

    // The share's band of columns, strip by strip with the share's own plan. A column's
    // pixels depend on the column alone, wherever its strip starts.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        const FramePose pose = poseAt(context, elapsedMs);
        const ShareRange columns = shareRange(context.width, share, kShareColumnGrain);
        const auto end = static_cast<int32_t>(columns.end);
        StripPlan* plan = planOfShare(share.index);
        if (plan == nullptr) {
            drawColumnByColumn<Pixel>(context, pose, static_cast<int32_t>(columns.first), end);
            return;
        }
        for (auto first = static_cast<int32_t>(columns.first); first < end;
             first += std::min(kStripColumns, end - first)) {
            planStrip(context, pose, first, std::min(kStripColumns, end - first), *plan);
            drawStrip<Pixel>(context, pose, *plan);
        }
    }

    // A plan for every share of frames drawn in `shares` shares, the first being the
    // call's, where the call has one. A share without a plan, as when the memory cannot be
    // had, draws its columns one after the other, with the same result.
    void reserveShares(uint32_t shares) {
        if (planCount_ != 0) holdPlans(std::max(shares, 1u));
    }

    // How many shares draw from a plan of their own, from share 0 on.
    uint32_t sharesWithPlans() const { return planCount_; }

    // Memory the per-call plan of a strip may take. Past it, or when the memory cannot be
    // had, the columns are drawn one after the other, with the same result.
    static constexpr size_t kDefaultPlanByteLimit = size_t{1} << 20;
    size_t planByteLimit = kDefaultPlanByteLimit;

private:
    // The plain steps, column by column: when the plan could not be had.
    // Columns first .. end - 1.
    template <class Pixel>
    void drawColumnByColumn(const EffectContext& context, const FramePose& pose, int32_t first, int32_t end) const {
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        for (int32_t x = first; x < end; ++x) {
            const ColumnSource column = columnSource(context, pose, x);
            const int32_t sourceX = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
            for (int32_t y = 0; y < height; ++y) {
                const int32_t srcY = column.inside ? sourceRow(y, column.rowScale) : -1;
                const Pixel value = (srcY >= 0 && srcY < height) ? loadPixel<Pixel>(sourceRows[srcY], sourceX) : fill;
                storePixel<Pixel>(context.workRows[y], x, value);
            }
        }
    }

    using ColumnKind = flip::ColumnKind;
    using ColumnRun = flip::ColumnRun;
    using StripPlan = flip::StripPlan;

    // The plans of shares 0 .. planCount_ - 1, carved from one block: share 0's is the
    // call's, made by prepare; the others are made by reserveShares.
    std::unique_ptr<StripPlan[]> plans_;
    uint32_t planCount_ = 0;

    // Holds `count` plans, or the call's alone when that many cannot be had, or none when
    // not even that. The block held before goes first: the old plans and the new are
    // never held together.
    void holdPlans(uint32_t count) {
        if (count == planCount_) return;
        plans_.reset();
        planCount_ = 0;
        if (count == 0) return;
        plans_.reset(new (std::nothrow) StripPlan[count]);
        if (!plans_ && count > 1) {
            plans_.reset(new (std::nothrow) StripPlan[1]);
            count = 1;
        }
        if (plans_) planCount_ = count;
    }

    StripPlan* planOfShare(uint32_t share) const { return share < planCount_ ? &plans_[share] : nullptr; }

    void planStrip(const EffectContext& context, const FramePose& pose, int32_t firstColumn, int32_t columns,
                   StripPlan& strip) const {
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        // The largest |y - cy| of any row, as the 32-bit differences give it.
        const double farthestRow =
            std::max(std::fabs(static_cast<double>(wrappingSub(0, static_cast<int32_t>(cy)))),
                     std::fabs(static_cast<double>(wrappingSub(height - 1, static_cast<int32_t>(cy)))));
        const double scaledLimit = 2147483648.0 - static_cast<double>(cy);
        strip.firstColumn = firstColumn;
        strip.runCount = 0;
        strip.centreRow = static_cast<int32_t>(cy);
        strip.lastRowOffset = wrappingSub(height - 1, static_cast<int32_t>(cy));
        strip.fetchAhead = kPrefetchReachesProcessor && uint64_t{context.stride} * context.height > kPrefetchFromBytes;
        strip.form = vectorFormFits(context) ? form : Form::Plain;
        strip.stride = context.stride;
        strip.width = width;
        strip.height = context.height;
        strip.sourceBase = pose.showsIncoming ? context.toBase : context.fromBase;
        const auto planColumn = [&](int32_t i, const ColumnSource& column) {
            ColumnKind kind = ColumnKind::Filled;
            if (column.inside) {
                const double rowScale = column.rowScale;
                kind = std::fabs(rowScale) * farthestRow < scaledLimit ? ColumnKind::Scaled : ColumnKind::Wide;
                strip.rowScale[i] = rowScale;
                strip.sourceColumn[i] = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
                strip.columnByte[i] = strip.sourceColumn[i] * static_cast<int32_t>(context.bitsPerPixel / 8);
            }
            if (strip.runCount > 0 && strip.runs[strip.runCount - 1].kind == kind) {
                strip.runs[strip.runCount - 1].end = i + 1;
            } else {
                strip.runs[strip.runCount++] = ColumnRun{i, i + 1, kind};
            }
        };
        const auto sideBySide = [&](int32_t i) {
#if SEGUE_HAS_X86_VECTOR_FORMS
            if (form >= Form::Avx2) {
                for (; i + flip::kColumnsSideBySide <= columns; i += flip::kColumnsSideBySide) {
                    ColumnSource sources[flip::kColumnsSideBySide];
                    columnSourcesSideBySide(context, pose, firstColumn + i, sources);
                    for (int32_t k = 0; k < flip::kColumnsSideBySide; ++k) planColumn(i + k, sources[k]);
                }
            }
#endif
            return i;
        };
        wholeVectorsThenRest(0, columns, sideBySide,
                             [&](int32_t i) { planColumn(i, columnSource(context, pose, firstColumn + i)); });
        if (strip.form == Form::Avx512) flip::planWindows(context.bitsPerPixel == 16 ? 32 : 16, strip);
    }

#if SEGUE_HAS_X86_VECTOR_FORMS
    // columnSource of four columns from x side by side, its two divisions, most of what
    // planning a strip costs, in vectors. Where q * K lies outside the 32-bit range or is
    // not a number, the conversion keeps low bits that the vector conversion does not
    // give: those columns take columnSource.
    void columnSourcesSideBySide(const EffectContext& context, const FramePose& pose, int32_t x,
                                 ColumnSource* sources) const {
        const flip::TurnGeometry geometry{
            static_cast<int32_t>(cx), distancePlusWidth, distanceRatio, distance, widthReal, pose.sine,
            pose.cosDistance};
        int32_t srcX[flip::kColumnsSideBySide];
        float rowScale[flip::kColumnsSideBySide];
        const int converts = flip::columnSourcesAvx2(geometry, x, srcX, rowScale);
        for (int32_t k = 0; k < flip::kColumnsSideBySide; ++k) {
            if ((converts & (1 << k)) == 0) {
                sources[k] = columnSource(context, pose, x + k);
            } else if (srcX[k] < 0 || srcX[k] >= static_cast<int32_t>(context.width)) {
                sources[k] = ColumnSource{false, srcX[k], 0.0f};
            } else {
                sources[k] = ColumnSource{true, srcX[k], rowScale[k]};
            }
        }
    }
#endif

    template <class Pixel>
    void drawStrip(const EffectContext& context, const FramePose& pose, const StripPlan& strip) const {
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto height = static_cast<int32_t>(context.height);
        // The AVX-512 form draws the Scaled runs of kRowsTogether rows together.
        const int32_t rowsTogether = strip.form == Form::Avx512 ? kRowsTogether : 1;
        for (int32_t y = 0; y < height; y += rowsTogether) {
            const int32_t rows = std::min(rowsTogether, height - y);
            uint8_t* workRows[kRowsTogether];
            for (int32_t k = 0; k < rows; ++k) {
                workRows[k] = context.workRows[y + k] + static_cast<size_t>(strip.firstColumn) * sizeof(Pixel);
            }
            const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
            for (int32_t r = 0; r < strip.runCount; ++r) {
                const ColumnRun& run = strip.runs[r];
                if (run.kind == ColumnKind::Scaled && rows == kRowsTogether) {
                    drawScaledRun<Pixel, kRowsTogether>(workRows, run, strip, sourceRows, dy, height, fill);
                    continue;
                }
                for (int32_t k = 0; k < rows; ++k) {
                    drawRunInRow<Pixel>(workRows[k], run, strip, sourceRows, y + k, wrappingAdd(dy, k), fill);
                }
            }
        }
    }

    // One row of one run of columns.
    template <class Pixel>
    void drawRunInRow(uint8_t* workRow, const ColumnRun& run, const StripPlan& strip, const uint8_t* const* sourceRows,
                      int32_t y, int32_t dy, Pixel fill) const {
        const auto height = static_cast<int32_t>(strip.height);
        switch (run.kind) {
            case ColumnKind::Filled:
                // Every bit of the fill is set, or every bit clear: its bytes are all alike.
                std::memset(workRow + static_cast<size_t>(run.first) * sizeof(Pixel), fillAllBitsSet ? 0xFF : 0x00,
                            static_cast<size_t>(run.end - run.first) * sizeof(Pixel));
                break;
            case ColumnKind::Scaled: drawScaledRun<Pixel, 1>(&workRow, run, strip, sourceRows, dy, height, fill); break;
            case ColumnKind::Wide:
                for (int32_t i = run.first; i < run.end; ++i) {
                    const int32_t srcY = sourceRow(y, static_cast<float>(strip.rowScale[i]));
                    const Pixel value =
                        (srcY >= 0 && srcY < height) ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i]) : fill;
                    storePixel<Pixel>(workRow, i, value);
                }
                break;
        }
    }

    // A big picture does not stay in the caches from frame to frame, and the rows of a
    // strip read the source along a slant the hardware cannot foresee: ask for the source
    // of a row a little further down while this one is drawn.
    template <class Pixel>
    void fetchRowsAhead(const ColumnRun& run, const StripPlan& strip, const uint8_t* const* sourceRows, int32_t dy,
                        int32_t height) const {
        if (!strip.fetchAhead || dy >= strip.lastRowOffset - kPrefetchRowsAhead) return;
        const auto centreRow = static_cast<int32_t>(cy);
        const double aheadOffset = static_cast<double>(dy + kPrefetchRowsAhead);
        for (int32_t i = run.first; i < run.end; i += kPrefetchColumnStep) {
            const int32_t srcY = wrappingAdd(static_cast<int32_t>(aheadOffset * strip.rowScale[i]), centreRow);
            if (static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)) {
                __builtin_prefetch(sourceRows[srcY] + static_cast<size_t>(strip.sourceColumn[i]) * sizeof(Pixel));
            }
        }
    }

    // Columns first .. end - 1 of a Scaled run, one at a time.
    template <class Pixel>
    void drawScaledColumns(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip,
                           const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
        const auto centreRow = static_cast<int32_t>(cy);
        const double rowOffset = static_cast<double>(dy);
        if constexpr (!kPlainStepsHaveVectors) {
            // Nothing runs side by side here: one loop spares each column a store and a load.
            for (int32_t i = first; i < end; ++i) {
                const int32_t srcY = wrappingAdd(truncInRange(rowOffset * strip.rowScale[i]), centreRow);
                const Pixel value = static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)
                                        ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i])
                                        : fill;
                storePixel<Pixel>(workRow, i, value);
            }
            return;
        }
        // The source rows first, apart from the gather, so that the products and
        // conversions of neighbouring columns run side by side.
        int32_t sourceRowOf[kStripColumns];
        for (int32_t i = first; i < end; ++i) {
            sourceRowOf[i] = wrappingAdd(truncInRange(rowOffset * strip.rowScale[i]), centreRow);
        }
        for (int32_t i = first; i < end; ++i) {
            const int32_t srcY = sourceRowOf[i];
            const Pixel value = static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)
                                    ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i])
                                    : fill;
            storePixel<Pixel>(workRow, i, value);
        }
    }

    // Columns first .. end - 1 of a Scaled run in one row: in the strip's vector form as
    // far as it goes, the rest one at a time.
    template <class Pixel>
    void drawScaledSpan(uint8_t* workRow, int32_t first, int32_t end, const StripPlan& strip,
                        const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (strip.form >= Form::Avx2) {
            first = flip::drawScaledSpanAvx2<Pixel>(workRow, first, end, strip, dy, fill);
            if (first == end) return;
        }
#endif
#if SEGUE_HAS_WASM_SIMD_FORMS
        if (strip.form == Form::Simd128) {
            first = flip::drawScaledSpanSimd128<Pixel>(workRow, first, end, strip, dy, fill);
            if (first == end) return;
        }
#endif
        drawScaledColumns<Pixel>(workRow, first, end, strip, sourceRows, dy, height, fill);
    }

    // A Scaled run in kRows neighbouring rows from dy (kRows > 1 in the AVX-512 form only).
    template <class Pixel, int32_t kRows>
    void drawScaledRun(uint8_t* const* workRows, const ColumnRun& run, const StripPlan& strip,
                       const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
        for (int32_t k = 0; k < kRows; ++k) fetchRowsAhead<Pixel>(run, strip, sourceRows, wrappingAdd(dy, k), height);
        int32_t first = run.first;
#if SEGUE_HAS_X86_VECTOR_FORMS
        if (strip.form == Form::Avx512) {
            first = flip::drawScaledRunAvx512<Pixel, kRows>(workRows, run, strip, dy, fill);
            if (first == run.end) return;
        }
#endif
        for (int32_t k = 0; k < kRows; ++k) {
            drawScaledSpan<Pixel>(workRows[k], first, run.end, strip, sourceRows, wrappingAdd(dy, k), height, fill);
        }
    }

    // The vector forms find each pixel at a 32-bit offset from the picture's first byte.
    static bool vectorFormFits(const EffectContext& context) {
        constexpr uint64_t kLargestOffset = 0x7FFFFFFF;
        return uint64_t{context.stride} * context.height <= kLargestOffset;
    }
};

}  // namespace segue
