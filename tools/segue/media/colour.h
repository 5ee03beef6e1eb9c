#pragma once

#include <string>

#include "tools/segue/media/picture.h"

namespace segue {

// #RRGGBB (either case) or black, white, grey (gray), red, green, blue, yellow, cyan,
// magenta, orange, purple, brown, pink; throws UsageError naming --background otherwise.
Colour parseColour(const std::string& text);

}  // namespace segue
