/*
 * Lists the whole-millisecond times at which an animation's frames are drawn.
 */
#include "tools/segue/effects/animation_times.h"

namespace segue {

std::vector<uint32_t> animationTimes(uint32_t durationMs, uint32_t fps) {
    std::vector<uint32_t> times;
    for (uint64_t frame = 0;; ++frame) {
        // Computing from the frame number keeps rounding from adding up: 30 fps gives 0, 33, 66,
        // 100.
        const uint64_t elapsed = frame * 1000 / fps;
        if (elapsed >= durationMs) break;
        times.push_back(static_cast<uint32_t>(elapsed));
    }
    return times;
}

}  // namespace segue
