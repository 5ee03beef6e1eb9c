#pragma once

#include <algorithm>
#include <cstdint>

#include "common/parameter_declaration.h"

// How long the ripple runs, whatever it is asked for; a macro too, so that the effect's
// description can quote it.
#define SEGUE_RIPPLE_DURATION_MS 4000

namespace segue {

// What the ripple is asked for: the rectangle the waves stay in, and whether they keep
// running out to the rim. A CGEffect call packs them into param1 and param2:
// param1 = left * 1000 + top, param2 = right * 1000 + bottom (+ n * 1000000), so that
// way no coordinate but left passes 999.
struct RippleParams {
    static constexpr uint32_t kDurationMs = SEGUE_RIPPLE_DURATION_MS;
    static constexpr uint32_t kPackedBase = 1000;            // a packed pair is first * 1000 + second
    static constexpr uint32_t kMostPackedCoordinate = 999;   // top, right and bottom when packed
    static constexpr uint32_t kKeepExpandingMark = 1000000;  // param2 above it keeps the waves expanding
    static constexpr const char* kPacking =
        "param1 = left * 1000 + top, param2 = right * 1000 + bottom, plus 1000000 to keep expanding; top, right and "
        "bottom pack no further than 999, so on a picture wider or taller than 999 the packed default rectangle "
        "stops at column and row 999";

    uint32_t left = 0;    // inclusive; when packed, not reduced modulo 1000, so 1000 or more draws nothing
    uint32_t top = 0;     // inclusive
    uint32_t right = 0;   // exclusive
    uint32_t bottom = 0;  // exclusive
    bool keepExpanding = false;

    static constexpr RippleParams unpack(uint32_t param1, uint32_t param2) {
        return RippleParams{param1 / kPackedBase, param1 % kPackedBase, (param2 / kPackedBase) % kPackedBase,
                            param2 % kPackedBase, param2 > kKeepExpandingMark};
    }

    // The packing that unpack reads back unchanged, or the first value it cannot carry.
    constexpr PackedParams pack() const {
        constexpr uint64_t kMostParam = UINT32_MAX;
        if (top > kMostPackedCoordinate) return refused("top: param1 carries no row past 999");
        if (uint64_t{left} * kPackedBase + top > kMostParam) {
            return refused("left: param1 carries no column past 4294967 (4294966 beside a top past 295)");
        }
        if (right > kMostPackedCoordinate) return refused("right: param2 carries no column past 999");
        if (bottom > kMostPackedCoordinate) return refused("bottom: param2 carries no row past 999");
        const uint32_t corner = right * kPackedBase + bottom;
        if (keepExpanding && corner == 0) {
            return refused("keep_expanding: with right and bottom 0, param2 cannot say that the waves keep expanding");
        }
        return PackedParams{left * kPackedBase + top, corner + (keepExpanding ? kKeepExpandingMark : 0)};
    }

    // The rectangle cut to what the packed form carries (a picture wider or taller than
    // 999 packs its right and bottom as 999).
    constexpr RippleParams packable() const {
        RippleParams cut = *this;
        cut.top = std::min(top, kMostPackedCoordinate);
        cut.left = std::min(left, (UINT32_MAX - cut.top) / kPackedBase);
        cut.right = std::min(right, kMostPackedCoordinate);
        cut.bottom = std::min(bottom, kMostPackedCoordinate);
        return cut;
    }

private:
    static constexpr PackedParams refused(const char* why) { return PackedParams{0, 0, why}; }
};

inline constexpr ParameterGroup kRippleRectangle{
    "rect", "the rectangle, in pixels, that the waves stay in; right and bottom exclusive"};

inline constexpr ParameterDeclaration kRippleParameters[] = {
    {.name = "left",
     .field = member<&segue_params::rect_left, &RippleParams::left>(),
     .unit = "px",
     .defaultValue = 0,
     .defaultSource = SEGUE_DEFAULT_VALUE,
     .minValue = 0,
     .maxValue = kFarthestCoordinate,
     .meaning = "first column of the rectangle the waves stay in",
     .editor = {SEGUE_EDITOR_FRACTION_OF_WIDTH, 0.0, "the waves' rectangle: its left edge, a fraction of the width"},
     .group = kRippleRectangle},
    {.name = "top",
     .field = member<&segue_params::rect_top, &RippleParams::top>(),
     .unit = "px",
     .defaultValue = 0,
     .defaultSource = SEGUE_DEFAULT_VALUE,
     .minValue = 0,
     .maxValue = kFarthestCoordinate,
     .meaning = "first row of the rectangle",
     .editor = {SEGUE_EDITOR_FRACTION_OF_HEIGHT, 0.0, "its top edge, a fraction of the height"},
     .group = kRippleRectangle},
    {.name = "right",
     .field = member<&segue_params::rect_right, &RippleParams::right>(),
     .unit = "px",
     .defaultValue = 0,
     .defaultSource = SEGUE_DEFAULT_PICTURE_WIDTH,
     .minValue = 0,
     .maxValue = kFarthestCoordinate,
     .meaning = "column after the rectangle's last (cut to the picture)",
     .editor = {SEGUE_EDITOR_FRACTION_OF_WIDTH, 1.0, "its right edge, a fraction of the width"},
     .group = kRippleRectangle,
     .exceeds = "left"},
    {.name = "bottom",
     .field = member<&segue_params::rect_bottom, &RippleParams::bottom>(),
     .unit = "px",
     .defaultValue = 0,
     .defaultSource = SEGUE_DEFAULT_PICTURE_HEIGHT,
     .minValue = 0,
     .maxValue = kFarthestCoordinate,
     .meaning = "row after the rectangle's last (cut to the picture)",
     .editor = {SEGUE_EDITOR_FRACTION_OF_HEIGHT, 1.0, "its bottom edge, a fraction of the height"},
     .group = kRippleRectangle,
     .exceeds = "top"},
    {.name = "keep_expanding",
     .field = member<&segue_params::keep_expanding, &RippleParams::keepExpanding>(),
     .unit = "",
     .defaultValue = 1,
     .defaultSource = SEGUE_DEFAULT_VALUE,
     .minValue = 0,
     .maxValue = 1,
     .meaning = "1: the waves run on out to the rim in the second half; 0: they stand",
     .editor = {SEGUE_EDITOR_FLAG, 1.0, "the waves run on out to the rim in the second half"}},
};

}  // namespace segue
