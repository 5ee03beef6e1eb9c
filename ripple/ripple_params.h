#pragma once

#include <cstdint>

namespace segue {

// What the ripple is asked for: the rectangle the waves stay in, and whether they keep
// running out to the rim. A CGEffect call packs them into param1 and param2:
// param1 = left * 1000 + top, param2 = right * 1000 + bottom (+ n * 1000000), so that
// way no coordinate but left passes 999.
struct RippleParams {
    uint32_t left = 0;    // inclusive; when packed, not reduced modulo 1000, so 1000 or more draws nothing
    uint32_t top = 0;     // inclusive
    uint32_t right = 0;   // exclusive
    uint32_t bottom = 0;  // exclusive
    bool keepExpanding = false;

    static constexpr RippleParams unpack(uint32_t param1, uint32_t param2) {
        return RippleParams{param1 / 1000, param1 % 1000, (param2 / 1000) % 1000, param2 % 1000, param2 > 1000000};
    }
};

}  // namespace segue
