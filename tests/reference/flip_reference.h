#pragma once

// The flip in its plain form, step by step as the transition is defined: the judge that
// the fast flip/flip.h is held to, byte for byte, by optimised_matches_reference_test.cpp.
// Keep it plain; speed belongs in flip/flip.h.

#include <cmath>
#include <cstdint>

#include "common/conversion.h"
#include "common/math.h"
#include "common/effect_context.h"
#include "common/pixels.h"

namespace segue::reference {

// The card turn: the picture turns about its vertical centre line in perspective, the
// outgoing picture in the first half of the duration, the incoming one (read mirrored)
// in the second. Wherever the turned card does not cover the surface, the fill value.
struct FlipReference {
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

    template <class Pixel>
    void renderFrame(const EffectContext& context, uint32_t elapsedMs) const {
        const FramePose pose = poseAt(context, elapsedMs);
        const uint8_t* const* sourceRows = pose.showsIncoming ? context.toRows : context.fromRows;
        const Pixel fill = fillPixel<Pixel>(fillAllBitsSet);
        const auto width = static_cast<int32_t>(context.width);
        const auto height = static_cast<int32_t>(context.height);
        for (int32_t x = 0; x < width; ++x) {
            const ColumnSource column = columnSource(context, pose, x);
            if (!column.inside) {
                for (int32_t y = 0; y < height; ++y) storePixel<Pixel>(context.workRows[y], x, fill);
                continue;
            }
            const int32_t sx = pose.showsIncoming ? width - 1 - column.srcX : column.srcX;
            for (int32_t y = 0; y < height; ++y) {
                const int32_t srcY = sourceRow(y, column.rowScale);
                const Pixel value = (srcY >= 0 && srcY < height) ? loadPixel<Pixel>(sourceRows[srcY], sx) : fill;
                storePixel<Pixel>(context.workRows[y], x, value);
            }
        }
    }
};

}  // namespace segue::reference
