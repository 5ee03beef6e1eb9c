#pragma once

#include <cstdint>

#include "common/parameter_declaration.h"

namespace segue {

// What the crossfade is asked for: how long the fade lasts. A CGEffect call packs it as
// param1 unchanged; param2 is not used.
struct CrossfadeParams {
    static constexpr uint32_t kDefaultDurationMs = 1000;
    static constexpr const char* kPacking = "param1 is the duration, unchanged; param2 is not used";

    uint32_t durationMs = kDefaultDurationMs;

    static constexpr CrossfadeParams unpack(uint32_t param1, uint32_t /*param2*/) { return CrossfadeParams{param1}; }
    constexpr PackedParams pack() const { return PackedParams{durationMs, 0}; }
};

inline constexpr ParameterDeclaration kCrossfadeParameters[] = {
    durationDeclaration<&CrossfadeParams::durationMs>(CrossfadeParams::kDefaultDurationMs, "how long the fade lasts"),
};

}  // namespace segue
