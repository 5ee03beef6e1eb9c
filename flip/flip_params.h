#pragma once

#include <cstdint>

#include "common/parameter_declaration.h"

namespace segue {

// What the flips are asked for: how long the turn lasts and how far the eye stands from
// the card. A CGEffect call packs them as param1 and param2 unchanged.
struct FlipParams {
    static constexpr uint32_t kDefaultDurationMs = 1000;
    static constexpr uint32_t kDefaultDistancePercent = 100;  // one width
    static constexpr uint32_t kMostDistancePercent = 10000;
    static constexpr const char* kPacking =
        "param1 is the duration and param2 the distance, unchanged (a distance of 0 stands for 100)";

    uint32_t durationMs = kDefaultDurationMs;
    uint32_t distancePercent = 0;  // of the surface's width; 0 stands for kDefaultDistancePercent

    static constexpr FlipParams unpack(uint32_t param1, uint32_t param2) { return FlipParams{param1, param2}; }
    constexpr PackedParams pack() const { return PackedParams{durationMs, distancePercent}; }
};

inline constexpr ParameterDeclaration kFlipParameters[] = {
    durationDeclaration<&FlipParams::durationMs>(FlipParams::kDefaultDurationMs, "how long the turn lasts"),
    {.name = "distance",
     .field = member<&segue_params::distance_percent, &FlipParams::distancePercent>(),
     .unit = "%",
     .defaultValue = FlipParams::kDefaultDistancePercent,
     .defaultSource = SEGUE_DEFAULT_VALUE,
     .minValue = 1,
     .maxValue = FlipParams::kMostDistancePercent,
     .meaning = "how far the eye stands from the card, in widths of the picture",
     .editor = {SEGUE_EDITOR_GEOMETRIC, 0.5,
                "the eye's distance from the card: 10^(4v) % of the width (0 is 1 %, 0.5 100 %, 1 10000 %)",
                editorChoices({25, 50, 100, 200, 400, 1000})}},
};

}  // namespace segue
