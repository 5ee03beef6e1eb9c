#pragma once

#include <cstdint>

#include "common/parameter_declaration.h"

namespace segue {

// What the split is asked for: how long it lasts and how far each row trails the row
// above, in percent of a pixel of travel. A CGEffect call packs them as param1 and
// param2 unchanged.
struct SplitParams {
    static constexpr uint32_t kDefaultDurationMs = 1000;
    static constexpr uint32_t kMinSlopePercent = 5;
    static constexpr uint32_t kMaxSlopePercent = 2000;
    static constexpr uint32_t kDefaultSlopePercent = 100;
    static constexpr const char* kPacking =
        "param1 is the duration and param2 the slope, unchanged (a slope outside 5 to 2000 stands for 100)";

    uint32_t durationMs = kDefaultDurationMs;
    uint32_t slopePercent = kDefaultSlopePercent;  // used as given only from 5 to 2000; otherwise 100

    static constexpr SplitParams unpack(uint32_t param1, uint32_t param2) { return SplitParams{param1, param2}; }
    constexpr PackedParams pack() const { return PackedParams{durationMs, slopePercent}; }
};

inline constexpr ParameterDeclaration kSplitParameters[] = {
    durationDeclaration<&SplitParams::durationMs>(SplitParams::kDefaultDurationMs, "how long the split lasts"),
    {.name = "slope",
     .field = member<&segue_params::slope_percent, &SplitParams::slopePercent>(),
     .unit = "%",
     .defaultValue = SplitParams::kDefaultSlopePercent,
     .defaultSource = SEGUE_DEFAULT_VALUE,
     .minValue = SplitParams::kMinSlopePercent,
     .maxValue = SplitParams::kMaxSlopePercent,
     .meaning = "how far each row trails the row above, in pixels of travel",
     .editor = {SEGUE_EDITOR_GEOMETRIC, 0.5,
                "how far each row trails the row above: 5 * 400^v % of a pixel (0 is 5 %, 0.5 100 %, 1 2000 %)",
                editorChoices({5, 25, 50, 100, 200, 500, 2000})}},
};

}  // namespace segue
