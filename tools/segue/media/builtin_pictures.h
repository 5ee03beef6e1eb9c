#pragma once

#include <cstdint>

#include "tools/segue/media/picture.h"

namespace segue {

// Two pictures of segue's own making, distinct and colourful, each with a mark that
// is not symmetric, so that turns, mirrors, sweeps and partings all read clearly.
Picture builtinOutgoingPicture(uint32_t width, uint32_t height);
Picture builtinIncomingPicture(uint32_t width, uint32_t height);

}  // namespace segue
