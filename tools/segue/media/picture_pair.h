#pragma once

#include <cstdint>
#include <string>

#include "tools/segue/media/picture.h"

namespace segue {

// The two pictures of a transition at the given size: each file's picture scaled to
// cover it and centred, or the built-in picture where no path is given.
struct PicturePair {
    Picture from;
    Picture to;
};
PicturePair loadPicturePair(const std::string& fromPath, const std::string& toPath, uint32_t width, uint32_t height);

}  // namespace segue
