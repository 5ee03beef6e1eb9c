#pragma once

#include <cstdint>

#include "common/parameter_declaration.h"

namespace segue {

// What the fade through black is asked for: how long it lasts, both halves together. A
// CGEffect call packs it as param1 unchanged; param2 is not used.
struct FadeBlackParams {
    static constexpr uint32_t kDefaultDurationMs = 1000;
    static constexpr const char* kPacking = "param1 is the duration, unchanged; param2 is not used";

    uint32_t durationMs = kDefaultDurationMs;

    static constexpr FadeBlackParams unpack(uint32_t param1, uint32_t /*param2*/) { return FadeBlackParams{param1}; }
    constexpr PackedParams pack() const { return PackedParams{durationMs, 0}; }
};

inline constexpr ParameterDeclaration kFadeBlackParameters[] = {
    durationDeclaration<&FadeBlackParams::durationMs>(FadeBlackParams::kDefaultDurationMs,
                                                      "how long the fade lasts, out to black and in again"),
};

}  // namespace segue
