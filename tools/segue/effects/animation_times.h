#pragma once

#include <cstdint>
#include <vector>

namespace segue {

// The elapsed times of an animation's drawn frames: 0, 1000/fps, ... while below the
// duration, each rounded down to a whole millisecond.
std::vector<uint32_t> animationTimes(uint32_t durationMs, uint32_t fps);

}  // namespace segue
