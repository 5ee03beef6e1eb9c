/*
 * Reads a colour from text in two steps, first as a name and then as # with six hex digits, both
 * on a lowercased copy so that the error can quote the text as it was typed.
 */
#include "tools/segue/media/colour.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <utility>
#include <vector>

#include "tools/segue/base/errors.h"

namespace segue {

Colour parseColour(const std::string& text) {
    static const std::vector<std::pair<std::string, Colour>> names = {
        {"black", {0, 0, 0}},     {"white", {255, 255, 255}}, {"grey", {128, 128, 128}}, {"gray", {128, 128, 128}},
        {"red", {255, 0, 0}},     {"green", {0, 128, 0}},     {"blue", {0, 0, 255}},     {"yellow", {255, 255, 0}},
        {"cyan", {0, 255, 255}},  {"magenta", {255, 0, 255}}, {"orange", {255, 165, 0}}, {"purple", {128, 0, 128}},
        {"brown", {165, 42, 42}}, {"pink", {255, 192, 203}}};
    std::string lower = text;
    // Taken as unsigned char because std::tolower is undefined for negative values, which bytes
    // beyond ASCII are where char is signed.
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    for (const auto& [name, colour] : names)
        if (lower == name) return colour;
    // The search starts at 1 to pass over the '#'. Without it std::stoi would throw on "zz" and
    // accept "+f" or "1g".
    if (lower.size() == 7 && lower[0] == '#' && lower.find_first_not_of("0123456789abcdef", 1) == std::string::npos) {
        const auto channel = [&lower](size_t at) {
            return static_cast<uint8_t>(std::stoi(lower.substr(at, 2), nullptr, 16));
        };
        // "#FF8000" gives "ff", "80" and "00": 255, 128, 0.
        return {channel(1), channel(3), channel(5)};
    }
    throw UsageError("--background " + text +
                     ": must be #RRGGBB or a colour's name (black, white, grey, red, green, "
                     "blue, yellow, cyan, magenta, orange, purple, brown, pink)");
}

}  // namespace segue
