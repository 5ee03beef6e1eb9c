/*
 * Picks an effect's two packed parameters by its name, keeping each value the user gave and
 * filling in a default for the other; a name it does not know gets the flips' values, without an
 * error.
 */
#include "tools/segue/effect_defaults.h"

#include <algorithm>

#include "segue/cgeffect.h"

namespace segue {

namespace {

// The ripple's packed corners hold each coordinate below 1000.
constexpr uint32_t kRippleCoordinateLimit = 999;

EffectParams defaultParams(std::string_view effect, uint32_t width, uint32_t height) {
    if (effect == "ripple") {
        // 1920 x 1080 is cut to 999 x 999 here; 640 x 480 stays as it is.
        return {segueRippleParam1(0, 0),
                segueRippleParam2(std::min(width, kRippleCoordinateLimit), std::min(height, kRippleCoordinateLimit), 1)};
    }
    if (effect == "clock") return {1500, 0};
    if (effect == "split") return {1000, 100};
    return {1000, 0};  // the flips
}

}  // namespace

EffectParams effectParams(std::string_view effect, uint32_t width, uint32_t height, std::optional<uint32_t> param1,
                          std::optional<uint32_t> param2) {
    const EffectParams defaults = defaultParams(effect, width, height);
    return {param1.value_or(defaults.param1), param2.value_or(defaults.param2)};
}

}  // namespace segue
