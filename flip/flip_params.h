#pragma once

#include <cstdint>

namespace segue {

// What the flips are asked for: how long the turn lasts and how far the eye stands from
// the card. A CGEffect call packs them as param1 and param2 unchanged.
struct FlipParams {
    uint32_t durationMs = 1000;
    uint32_t distancePercent = 0;  // of the surface's width; 0 stands for 100

    static constexpr FlipParams unpack(uint32_t param1, uint32_t param2) { return FlipParams{param1, param2}; }
};

}  // namespace segue
