#pragma once

// The clock in its plain form, step by step as the transition is defined: the judge that
// the fast clock/clock.h is held to, byte for byte, by optimised_matches_reference_test.cpp.
// Keep it plain; speed belongs in clock/clock.h.

#include <cstdint>

#include "common/conversion.h"
#include "common/effect_context.h"
#include "common/math.h"
#include "common/pixels.h"

namespace segue::reference {

// The clock hand: from 12 o'clock a hand turns once clockwise about the centre and
// uncovers the incoming picture behind it. Every pixel written is the incoming pixel at
// the same position, so the work surface only ever accumulates the incoming picture.
//
// Quarter 1 copies the whole sector from 12 o'clock to the hand again in every frame.
// Quarters 2 to 4 copy the wedge between the previous frame's hand and this one; when the
// previous frame lay in the quarter just before, the same formulas also take in the rest
// of that quarter (the catch-up).
struct ClockReference {
    static constexpr bool kUsesRowTables = true;
    static constexpr bool kPresentsAfterFinalCopy = true;
    // Both slightly short of 2 pi and pi / 2: at each quarter limit the hand stands a
    // hair before the exact clock position, which fixes the sign of its tangent there.
    static constexpr double kFullTurn = 6.283184;
    static constexpr double kQuarterTurn = 1.570796;

    // The hand angle of the previous frame; 0, not the starting angle, before the first.
    double prevHandAngle = 0.0;

    uint32_t duration(const EffectContext& context) const { return context.param1; }

    void prepare(const EffectContext&) { prevHandAngle = 0.0; }

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) {
        const Hand hand = handAt(context, elapsedMs);
        if (hand.sweepFraction < 0.25) {
            copyFirstQuarter<Pixel>(context, hand);
        } else if (hand.sweepFraction < 0.5) {
            copySecondQuarter<Pixel>(context, hand);
        } else if (hand.sweepFraction < 0.75) {
            copyThirdQuarter<Pixel>(context, hand);
        } else {
            copyFourthQuarter<Pixel>(context, hand);
        }
        prevHandAngle = hand.handAngle;
    }

private:
    // What one frame works with, all taken before any line is walked.
    struct Hand {
        int32_t width;   // W, as a signed number
        int32_t height;  // H, as a signed number
        int32_t centreX;
        int32_t centreY;
        double sweepFraction;
        double handAngle;
        double tanHand;
        double tanPrevHand;
    };

    Hand handAt(const EffectContext& context, uint32_t elapsedMs) const {
        Hand hand{};
        hand.width = static_cast<int32_t>(context.width);
        hand.height = static_cast<int32_t>(context.height);
        hand.centreX = static_cast<int32_t>(context.width >> 1);
        hand.centreY = static_cast<int32_t>(context.height >> 1);
        hand.sweepFraction = static_cast<double>(elapsedMs) / static_cast<double>(context.param1);
        const double turned = hand.sweepFraction * kFullTurn;
        hand.handAngle = turned + kQuarterTurn;
        hand.tanHand = tangent(hand.handAngle);
        hand.tanPrevHand = tangent(prevHandAngle);
        return hand;
    }

    // dx * tangent and dy / tangent, truncated; a quotient by a zero tangent (the
    // previous hand before the first frame) is not finite and truncates to 0.
    static int32_t offsetAlong(int32_t d, double tanAngle) { return truncToInt32(static_cast<double>(d) * tanAngle); }
    static int32_t offsetAcross(int32_t d, double tanAngle) { return truncToInt32(static_cast<double>(d) / tanAngle); }

    // Columns first .. last (both included) of row y; nothing when last < first.
    template <class Pixel>
    static void copyRowSpan(const EffectContext& context, int32_t y, int32_t first, int32_t last) {
        if (last < first) return;
        copyPixels<Pixel>(VectorForm::Plain, context.workRows[y], first, context.toRows[y], first, last - first + 1);
    }

    // Rows first .. last (both included) of column x; nothing when last < first.
    template <class Pixel>
    static void copyColumnSpan(const EffectContext& context, int32_t x, int32_t first, int32_t last) {
        for (int32_t y = first; y <= last; ++y) {
            storePixel<Pixel>(context.workRows[y], x, loadPixel<Pixel>(context.toRows[y], x));
        }
    }

    // Rows above the centre row, from the centre column to the hand.
    template <class Pixel>
    static void copyFirstQuarter(const EffectContext& context, const Hand& hand) {
        for (int32_t y = 0; y < hand.centreY; ++y) {
            const int32_t dy = wrappingSub(y, hand.centreY);
            int32_t xTo = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanHand));
            if (xTo >= hand.width) xTo = hand.width - 1;
            copyRowSpan<Pixel>(context, y, hand.centreX, xTo);
        }
    }

    // Columns from the centre rightward, from the previous hand down to this one, the
    // hand's own row left out: consecutive frames meet without overlap.
    template <class Pixel>
    static void copySecondQuarter(const EffectContext& context, const Hand& hand) {
        for (int32_t x = hand.centreX; x < hand.width; ++x) {
            const int32_t dx = wrappingSub(x, hand.centreX);
            int32_t yFrom = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanPrevHand));
            int32_t yTo = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanHand));
            if (yFrom < hand.centreY) yFrom = 0;
            if (yTo > hand.height) yTo = hand.height;
            if (yFrom < yTo) copyColumnSpan<Pixel>(context, x, yFrom, yTo - 1);
        }
    }

    // Rows from the centre row down, from this hand rightward to the previous one.
    template <class Pixel>
    static void copyThirdQuarter(const EffectContext& context, const Hand& hand) {
        for (int32_t y = hand.centreY; y < hand.height; ++y) {
            const int32_t dy = wrappingSub(y, hand.centreY);
            int32_t xFrom = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanHand));
            int32_t xTo = wrappingAdd(hand.centreX, offsetAcross(dy, hand.tanPrevHand));
            if (xFrom < 0) xFrom = 0;
            if (xTo >= hand.width) xTo = hand.width - 1;
            copyRowSpan<Pixel>(context, y, xFrom, xTo);
        }
    }

    // Columns left of the centre, from this hand down to the previous one.
    template <class Pixel>
    static void copyFourthQuarter(const EffectContext& context, const Hand& hand) {
        for (int32_t x = 0; x < hand.centreX; ++x) {
            const int32_t dx = wrappingSub(x, hand.centreX);
            int32_t yFrom = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanHand));
            int32_t yTo = wrappingAdd(hand.centreY, offsetAlong(dx, hand.tanPrevHand));
            if (yFrom < 0) yFrom = 0;
            if (yTo >= hand.height) yTo = hand.height - 1;
            copyColumnSpan<Pixel>(context, x, yFrom, yTo);
        }
    }
};

}  // namespace segue::reference
