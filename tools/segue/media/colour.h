#pragma once

#include <cstdint>
#include <string>

namespace segue {

// An 8-bit sRGB colour.
struct Colour {
    uint8_t r = 0;
    uint8_t g = 0;
    uint8_t b = 0;
    bool operator==(const Colour&) const = default;
};

// #RRGGBB (either case) or black, white, grey (gray), red, green, blue, yellow, cyan,
// magenta, orange, purple, brown, pink; throws UsageError naming --background otherwise.
Colour parseColour(const std::string& text);

}  // namespace segue
