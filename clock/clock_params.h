#pragma once

#include <cstdint>

namespace segue {

// What the clock is asked for: how long the hand takes for its turn (param1 of a
// CGEffect call; param2 is unused).
struct ClockParams {
    uint32_t durationMs = 1500;

    static constexpr ClockParams unpack(uint32_t param1, uint32_t /*param2*/) { return ClockParams{param1}; }
};

}  // namespace segue
