#pragma once

#include <cstdint>

#include "tools/segue/base/frame_buffer.h"
#include "segue/segue.h"

namespace segue {

// The layout of the surface's buffer as the library's transitions are told it: its
// size, depth and pitch.
segue_format formatOf(ConstFrameView surface);

// The pitch a frame of that width and depth takes when none is given (the
// row's bytes rounded up to a multiple of 4), for a size whose surfaces are not made yet.
uint32_t defaultPitch(uint32_t width, uint32_t bitsPerPixel);

}  // namespace segue
