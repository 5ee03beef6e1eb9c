#pragma once

#include <cstdint>

#include "common/parameter_declaration.h"

namespace segue {

// What the clock is asked for: how long the hand takes for its turn (param1 of a
// CGEffect call; param2 is unused).
struct ClockParams {
    static constexpr uint32_t kDefaultDurationMs = 1500;
    static constexpr const char* kPacking = "param1 is the duration; param2 is unused";

    uint32_t durationMs = kDefaultDurationMs;

    static constexpr ClockParams unpack(uint32_t param1, uint32_t /*param2*/) { return ClockParams{param1}; }
    constexpr PackedParams pack() const { return PackedParams{durationMs, 0}; }
};

inline constexpr ParameterDeclaration kClockParameters[] = {
    durationDeclaration<&ClockParams::durationMs>(ClockParams::kDefaultDurationMs,
                                                  "how long the hand takes for its turn"),
};

}  // namespace segue
