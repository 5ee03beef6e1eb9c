#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace segue {

struct EffectParams {
    uint32_t param1;
    uint32_t param2;
};

// The parameters that show an effect well on pictures of the given size, with any the
// user gave in their place: the flips 1000 ms at a viewing distance of one width; the
// ripple over the whole picture with its envelope kept expanding; the clock 1500 ms;
// the split 1000 ms at a slope of one pixel per row.
EffectParams effectParams(std::string_view effect, uint32_t width, uint32_t height, std::optional<uint32_t> param1,
                          std::optional<uint32_t> param2);

}  // namespace segue
