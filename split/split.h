#pragma once

#include <cstdint>

#include "common/conversion.h"
#include "common/effect_context.h"
#include "common/frame_share.h"
#include "common/pixels.h"
#include "split/split_params.h"

namespace segue {

// The outgoing picture parts along its vertical centre line: the left half slides out to
// the left, the right half to the right, and the incoming picture shows in the gap. Each
// row starts `slope` pixels of travel after the row above, so the gap is a wedge whose
// point moves down the picture.
struct SplitTransition {
    // What it is asked for, and the parameters that say it (the library's table is made from them).
    using Params = SplitParams;
    static constexpr const auto& kParameters = kSplitParameters;
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = true;
    // A row once started stays started in every later frame before the end, and each
    // frame rewrites its started rows whole from the pictures.
    static constexpr bool kFramesStandAlone = true;
    // The slope percent is used unchanged only within these bounds (inclusive).
    static constexpr uint32_t kMinSlopePercent = SplitParams::kMinSlopePercent;
    static constexpr uint32_t kMaxSlopePercent = SplitParams::kMaxSlopePercent;
    static constexpr uint32_t kDefaultSlopePercent = SplitParams::kDefaultSlopePercent;
    static constexpr double kPercent = 0.01;

    // How long pieces of rows are copied, chosen once per call (common/pixels.h).
    VectorForm form = chosenVectorForm();

    // What this call was asked for.
    SplitParams params{};
    // Per-call constant: the asked slope after the range rule.
    uint32_t slopePercent = kDefaultSlopePercent;

    // Unsigned on purpose: every value with the top bit set is out of range too.
    static constexpr uint32_t normalisedSlopePercent(uint32_t asked) {
        return (asked < kMinSlopePercent || asked > kMaxSlopePercent) ? kDefaultSlopePercent : asked;
    }

    uint32_t duration(const EffectContext&) const { return params.durationMs; }

    // A CGEffect call's packed parameters.
    void prepare(const EffectContext& context) {
        prepare(context, SplitParams::unpack(context.param1, context.param2));
    }

    void prepare(const EffectContext&, const SplitParams& asked) {
        params = asked;
        slopePercent = normalisedSlopePercent(params.slopePercent);
    }

    // What one frame shares across all its rows.
    struct FrameTravel {
        double slope;        // pixels of travel by which each row trails the row above
        uint32_t halfWidth;  // first column of the right half
        double progress;     // the top row's travel in this frame
    };

    // Only called while elapsedMs was found below the duration, so it is at least 1.
    FrameTravel travelAt(const EffectContext& context, uint32_t elapsedMs) const {
        const double slope = static_cast<double>(slopePercent) * kPercent;
        const double ratio = static_cast<double>(elapsedMs) / static_cast<double>(params.durationMs);
        const uint32_t halfWidth = context.width >> 1;
        // The top row's travel at the end: the bottom row then has just opened fully.
        const int32_t totalTravel =
            truncToInt32(slope * static_cast<double>(context.height) + static_cast<double>(halfWidth));
        return FrameTravel{slope, halfWidth, ratio * static_cast<double>(totalTravel)};
    }

    // How far row i's halves have moved from the centre line. The row's lag is formed
    // afresh from i, never accumulated, so no rounding error builds up down the picture.
    static int32_t rowOffset(const FrameTravel& travel, uint32_t row) {
        return truncToInt32(travel.progress - static_cast<double>(row) * travel.slope);
    }

    // The three pieces of a started row (rowOffset > 0), in columns: the left half moved
    // left, the incoming picture in the gap, the right half moved right. Sums are formed
    // in 64 bits so that a late frame's rowOffset beyond halfWidth only clips the gap to
    // the row.
    struct RowPieces {
        int64_t offset;    // the left part reads the outgoing row from this column on
        int64_t half;      // and the right part from this one
        int64_t leftEnd;   // the left part is columns 0 .. leftEnd - 1
        int64_t gapStart;  // the gap is columns gapStart .. gapEnd - 1
        int64_t gapEnd;
        int64_t rightStart;  // the right part is columns rightStart .. width - 1
        int64_t width;
    };

    static RowPieces piecesOf(uint32_t width, uint32_t halfWidth, int32_t rowOffset) {
        const int64_t w = width;
        const int64_t half = halfWidth;
        const int64_t offset = rowOffset;
        const int64_t leftEnd = half - offset;
        const int64_t rightStart = half + offset;
        return RowPieces{offset,     half, leftEnd, leftEnd > 0 ? leftEnd : 0, rightStart < w ? rightStart : w,
                         rightStart, w};
    }

    // Rewrites one started row completely.
    template <class Pixel>
    void renderRow(uint8_t* workRow, const uint8_t* fromRow, const uint8_t* toRow, const RowPieces& row) const {
        if (row.leftEnd > 0) {
            copyPixels<Pixel>(form, workRow, 0, fromRow, static_cast<int32_t>(row.offset),
                              static_cast<int32_t>(row.leftEnd));
        }
        if (row.gapStart < row.gapEnd) {
            copyPixels<Pixel>(form, workRow, static_cast<int32_t>(row.gapStart), toRow,
                              static_cast<int32_t>(row.gapStart), static_cast<int32_t>(row.gapEnd - row.gapStart));
        }
        if (row.rightStart < row.width) {
            copyPixels<Pixel>(form, workRow, static_cast<int32_t>(row.rightStart), fromRow,
                              static_cast<int32_t>(row.half), static_cast<int32_t>(row.width - row.rightStart));
        }
    }

    // Asks for the memory a row's pieces read, a row ahead. Each piece starts a fresh
    // run of addresses, which the hardware only follows once it has seen some of it.
    template <class Pixel>
    static void fetchRowSources(const uint8_t* fromRow, const uint8_t* toRow, const RowPieces& row) {
        constexpr int64_t kPixelsPerLine = 64 / static_cast<int64_t>(sizeof(Pixel));
        const auto fetch = [](const uint8_t* sourceRow, int64_t first, int64_t end) {
            for (int64_t x = first; x < end; x += kPixelsPerLine) {
                __builtin_prefetch(sourceRow + static_cast<size_t>(x) * sizeof(Pixel));
            }
        };
        if (row.leftEnd > 0) fetch(fromRow, row.offset, row.half);
        fetch(toRow, row.gapStart, row.gapEnd);
        if (row.rightStart < row.width) fetch(fromRow, row.half, row.half + row.width - row.rightStart);
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        renderFrameShare<Pixel>(context, elapsedMs, kWholeFrame);
    }

    // The started rows of the share's band; each row reads only the pictures.
    template <class Pixel>
    void renderFrameShare(const EffectContext& context, uint32_t elapsedMs, FrameShare share) const {
        const FrameTravel travel = travelAt(context, elapsedMs);
        const ShareRange rows = shareRows(context.height, share);
        for (uint32_t i = rows.first; i < rows.end; ++i) {
            const int32_t offset = rowOffset(travel, i);
            // A row that has not started keeps whatever the work surface held.
            if (offset <= 0) continue;
            const uint32_t next = i + 1;
            const int32_t nextOffset = next < context.height ? rowOffset(travel, next) : 0;
            if (nextOffset > 0) {
                fetchRowSources<Pixel>(context.fromRows[next], context.toRows[next],
                                       piecesOf(context.width, travel.halfWidth, nextOffset));
            }
            renderRow<Pixel>(context.workRows[i], context.fromRows[i], context.toRows[i],
                             piecesOf(context.width, travel.halfWidth, offset));
        }
    }
};

}  // namespace segue
