#pragma once

// The split in its plain form, step by step as the transition is defined: the judge that
// the fast split/split.h is held to, byte for byte, by optimised_matches_reference_test.cpp.
// Keep it plain; speed belongs in split/split.h.

#include <cstdint>

#include "common/conversion.h"
#include "common/effect_context.h"
#include "common/pixels.h"

namespace segue::reference {

// The outgoing picture parts along its vertical centre line: the left half slides out to
// the left, the right half to the right, and the incoming picture shows in the gap. Each
// row starts `slope` pixels of travel after the row above, so the gap is a wedge whose
// point moves down the picture.
struct SplitReference {
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = true;
    // param2, the slope percent, is used unchanged only within these bounds (inclusive).
    static constexpr uint32_t kMinSlopePercent = 5;
    static constexpr uint32_t kMaxSlopePercent = 2000;
    static constexpr uint32_t kDefaultSlopePercent = 100;
    static constexpr double kPercent = 0.01;

    // Per-call constant: param2 after the range rule.
    uint32_t slopePercent = kDefaultSlopePercent;

    // Unsigned on purpose: every value with the top bit set is out of range too.
    static constexpr uint32_t normalisedSlopePercent(uint32_t param2) {
        return (param2 < kMinSlopePercent || param2 > kMaxSlopePercent) ? kDefaultSlopePercent : param2;
    }

    uint32_t duration(const EffectContext& context) const { return context.param1; }

    void prepare(const EffectContext& context) { slopePercent = normalisedSlopePercent(context.param2); }

    // What one frame shares across all its rows.
    struct FrameTravel {
        double slope;        // pixels of travel by which each row trails the row above
        uint32_t halfWidth;  // first column of the right half
        double progress;     // the top row's travel in this frame
    };

    // Only called while elapsedMs was found below param1, so param1 is at least 1.
    FrameTravel travelAt(const EffectContext& context, uint32_t elapsedMs) const {
        const double slope = static_cast<double>(slopePercent) * kPercent;
        const double ratio = static_cast<double>(elapsedMs) / static_cast<double>(context.param1);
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

    // Rewrites one started row (rowOffset > 0) completely: the left half moved left, the
    // incoming picture in the gap, the right half moved right. Sums are formed in 64 bits
    // so that a late frame's rowOffset beyond halfWidth only clips the gap to the row.
    template <class Pixel>
    static void renderRow(uint8_t* workRow, const uint8_t* fromRow, const uint8_t* toRow, uint32_t width,
                          uint32_t halfWidth, int32_t rowOffset) {
        const int64_t w = width;
        const int64_t half = halfWidth;
        const int64_t offset = rowOffset;
        const int64_t leftEnd = half - offset;     // the left part is columns 0 .. leftEnd - 1
        const int64_t rightStart = half + offset;  // the right part is columns rightStart .. w - 1
        const int64_t gapStart = leftEnd > 0 ? leftEnd : 0;
        const int64_t gapEnd = rightStart < w ? rightStart : w;
        if (leftEnd > 0) {
            copyPixels<Pixel>(VectorForm::Plain, workRow, 0, fromRow, static_cast<int32_t>(offset),
                              static_cast<int32_t>(leftEnd));
        }
        if (gapStart < gapEnd) {
            copyPixels<Pixel>(VectorForm::Plain, workRow, static_cast<int32_t>(gapStart), toRow,
                              static_cast<int32_t>(gapStart), static_cast<int32_t>(gapEnd - gapStart));
        }
        if (rightStart < w) {
            copyPixels<Pixel>(VectorForm::Plain, workRow, static_cast<int32_t>(rightStart), fromRow,
                              static_cast<int32_t>(half), static_cast<int32_t>(w - rightStart));
        }
    }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const FrameTravel travel = travelAt(context, elapsedMs);
        for (uint32_t i = 0; i < context.height; ++i) {
            const int32_t offset = rowOffset(travel, i);
            // A row that has not started keeps whatever the work surface held.
            if (offset <= 0) continue;
            renderRow<Pixel>(context.workRows[i], context.fromRows[i], context.toRows[i], context.width,
                             travel.halfWidth, offset);
        }
    }
};

}  // namespace segue::reference
