#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "common/conversion.h"
#include "common/math.h"
#include "common/effect_context.h"
#include "common/pixels.h"

namespace segue {

// The card turn: the picture turns about its vertical centre line in perspective, the
// outgoing picture in the first half of the duration, the incoming one (read mirrored)
// in the second. Wherever the turned card does not cover the surface, the fill value.
struct FlipTransition {
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = false;
    static constexpr uint32_t kDefaultDistancePercent = 100;
    // Slightly short of pi: at phase 1 the card stops about 6.5e-7 rad before a half turn.
    static constexpr double kHalfTurn = 3.141592;
    static constexpr double kPercent = 0.01;

    // Set: flip_white's all-bits-set fill; clear: flip_black's all-bits-clear fill.
    bool fillAllBitsSet = false;

    // Per-call constants.
    uint32_t cx = 0;                 // the turning axis column
    uint32_t cy = 0;                 // the centre row
    uint32_t distancePercent = 0;    // p
    float distance = 0.0f;           // D, the viewing distance in pixels
    float widthReal = 0.0f;          // Wf
    float distancePlusWidth = 0.0f;  // E
    float distanceRatio = 0.0f;      // K = D / E

    uint32_t duration(const EffectContext& context) const { return context.param1; }

    void prepare(const EffectContext& context) {
        distancePercent = context.param2 != 0 ? context.param2 : kDefaultDistancePercent;
        const uint32_t widthTimesPercent = context.width * distancePercent;  // wraps, as unsigned
        distance = static_cast<float>(static_cast<double>(widthTimesPercent) * kPercent);
        widthReal = static_cast<float>(context.width);
        distancePlusWidth = static_cast<float>(static_cast<double>(distance) + static_cast<double>(widthReal));
        distanceRatio = static_cast<float>(static_cast<double>(distance) / static_cast<double>(distancePlusWidth));
        cx = context.width / 2;
        cy = context.height / 2;
    }

    // The values one frame shares across all its columns.
    struct FramePose {
        float sine;          // s
        double cosDistance;  // C = c * D
        bool showsIncoming;  // the second half: toSurface, read mirrored
    };

    FramePose poseAt(const EffectContext& context, uint32_t elapsedMs) const {
        const double t = static_cast<double>(elapsedMs) / static_cast<double>(static_cast<int32_t>(context.param1));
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
        const int32_t srcX = wrappingAdd(truncToInt32(q * static_cast<double>(distanceRatio)), static_cast<int32_t>(cx));
        if (srcX < 0 || srcX >= static_cast<int32_t>(context.width)) return ColumnSource{false, srcX, 0.0f};
        const double D = distance;
        const float rowScale = static_cast<float>(
            ((static_cast<double>(widthReal) - static_cast<double>(qf) * s) + D) / D * static_cast<double>(distanceRatio));
        return ColumnSource{true, srcX, rowScale};
    }

    int32_t sourceRow(int32_t y, float rowScale) const {
        const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
        return wrappingAdd(truncToInt32(static_cast<double>(dy) * static_cast<double>(rowScale)), static_cast<int32_t>(cy));
    }

    // Columns are planned a strip at a time, on the stack, and each strip is drawn row by
    // row, left to right. Walking down the columns gives the same pixels but is several
    // times slower, and slower still when the pitch is a power of two.
    static constexpr int32_t kStripColumns = 512;
    static constexpr uint64_t kPrefetchFromBytes = uint64_t{2} << 20;
    static constexpr int32_t kPrefetchRowsAhead = 3;
    static constexpr int32_t kPrefetchColumnStep = 4;

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const FramePose pose = poseAt(context, elapsedMs);
        const auto width = static_cast<int32_t>(context.width);
        for (int32_t first = 0; first < width; first += std::min(kStripColumns, width - first)) {
            StripPlan strip;
            planStrip(context, pose, first, std::min(kStripColumns, width - first), strip);
            drawStrip<Pixel>(context, pose, strip);
        }
    }

private:
    // How the rows of a column find their source row: Filled columns lie outside the
    // picture; in Scaled ones every product (y - cy) * V stays inside the 32-bit range,
    // so a plain conversion truncates it exactly; Wide ones (V huge, infinite or not a
    // number) take the general conversion.
    enum class ColumnKind : uint8_t { Filled, Scaled, Wide };

    struct ColumnRun {
        int32_t first;  // strip-relative, inclusive
        int32_t end;    // exclusive
        ColumnKind kind;
    };

    struct StripPlan {
        int32_t firstColumn = 0;
        int32_t runCount = 0;
        int32_t lastRowOffset = 0;  // y - cy of the bottom row
        bool fetchAhead = false;    // the source is too big to stay in the caches
        double rowScale[kStripColumns];     // V, exactly, as a double
        int32_t sourceColumn[kStripColumns];  // sx, mirrored in the second half
        ColumnRun runs[kStripColumns];
    };

    void planStrip(const EffectContext& context, const FramePose& pose, int32_t firstColumn, int32_t columns,
                   StripPlan& strip) const {
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        // The largest |y - cy| of any row, as the 32-bit differences give it.
        const double farthestRow = std::max(std::fabs(static_cast<double>(wrappingSub(0, static_cast<int32_t>(cy)))),
                                            std::fabs(static_cast<double>(wrappingSub(height - 1, static_cast<int32_t>(cy)))));
        constexpr double kTwoPow31 = 2147483648.0;
        strip.firstColumn = firstColumn;
        strip.runCount = 0;
        strip.lastRowOffset = wrappingSub(height - 1, static_cast<int32_t>(cy));
        strip.fetchAhead = uint64_t{context.stride} * context.height > kPrefetchFromBytes;
        for (int32_t i = 0; i < columns; ++i) {
            const ColumnSource column = columnSource(context, pose, firstColumn + i);
            ColumnKind kind = ColumnKind::Filled;
            if (column.inside) {
                const double rowScale = column.rowScale;
                kind = std::fabs(rowScale) * farthestRow < kTwoPow31 ? ColumnKind::Scaled : ColumnKind::Wide;
                strip.rowScale[i] = rowScale;
                strip.sourceColumn[i] = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
            }
            if (strip.runCount > 0 && strip.runs[strip.runCount - 1].kind == kind) {
                strip.runs[strip.runCount - 1].end = i + 1;
            } else {
                strip.runs[strip.runCount++] = ColumnRun{i, i + 1, kind};
            }
        }
    }

    template <class Pixel>
    void drawStrip(const EffectContext& context, const FramePose& pose, const StripPlan& strip) const {
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto height = static_cast<int32_t>(context.height);
        for (int32_t y = 0; y < height; ++y) {
            uint8_t* workRow = context.workRows[y] + static_cast<size_t>(strip.firstColumn) * sizeof(Pixel);
            const int32_t dy = wrappingSub(y, static_cast<int32_t>(cy));
            for (int32_t r = 0; r < strip.runCount; ++r) {
                const ColumnRun& run = strip.runs[r];
                switch (run.kind) {
                    case ColumnKind::Filled:
                        for (int32_t i = run.first; i < run.end; ++i) storePixel<Pixel>(workRow, i, fill);
                        break;
                    case ColumnKind::Scaled:
                        drawScaledRun<Pixel>(workRow, run, strip, sourceRows, dy, height, fill);
                        break;
                    case ColumnKind::Wide:
                        for (int32_t i = run.first; i < run.end; ++i) {
                            const int32_t srcY = sourceRow(y, static_cast<float>(strip.rowScale[i]));
                            const Pixel value = (srcY >= 0 && srcY < height)
                                                    ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i])
                                                    : fill;
                            storePixel<Pixel>(workRow, i, value);
                        }
                        break;
                }
            }
        }
    }

    template <class Pixel>
    void drawScaledRun(uint8_t* workRow, const ColumnRun& run, const StripPlan& strip,
                       const uint8_t* const* sourceRows, int32_t dy, int32_t height, Pixel fill) const {
        const auto centreRow = static_cast<int32_t>(cy);
        const double rowOffset = static_cast<double>(dy);
        // The source rows first, apart from the gather, so that the products and
        // conversions of neighbouring columns run side by side.
        int32_t sourceRowOf[kStripColumns];
        for (int32_t i = run.first; i < run.end; ++i) {
            sourceRowOf[i] = wrappingAdd(static_cast<int32_t>(rowOffset * strip.rowScale[i]), centreRow);
        }
        // A big picture does not stay in the caches from frame to frame, and the rows of a
        // strip read the source along a slant the hardware cannot foresee: ask for the
        // source of a row a little further down while this one is drawn.
        if (strip.fetchAhead && dy < strip.lastRowOffset - kPrefetchRowsAhead) {
            const double aheadOffset = static_cast<double>(dy + kPrefetchRowsAhead);
            for (int32_t i = run.first; i < run.end; i += kPrefetchColumnStep) {
                const int32_t srcY = wrappingAdd(static_cast<int32_t>(aheadOffset * strip.rowScale[i]), centreRow);
                if (static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)) {
                    __builtin_prefetch(sourceRows[srcY] + static_cast<size_t>(strip.sourceColumn[i]) * sizeof(Pixel));
                }
            }
        }
        for (int32_t i = run.first; i < run.end; ++i) {
            const int32_t srcY = sourceRowOf[i];
            const Pixel value = static_cast<uint32_t>(srcY) < static_cast<uint32_t>(height)
                                    ? loadPixel<Pixel>(sourceRows[srcY], strip.sourceColumn[i])
                                    : fill;
            storePixel<Pixel>(workRow, i, value);
        }
    }
};

}  // namespace segue
