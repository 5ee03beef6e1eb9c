#pragma once

#include <cstdint>

namespace segue {

// What the split is asked for: how long it lasts and how far each row trails the row
// above, in percent of a pixel of travel. A CGEffect call packs them as param1 and
// param2 unchanged.
struct SplitParams {
    uint32_t durationMs = 1000;
    uint32_t slopePercent = 100;  // used as given only from 5 to 2000; otherwise 100

    static constexpr SplitParams unpack(uint32_t param1, uint32_t param2) { return SplitParams{param1, param2}; }
};

}  // namespace segue
