/*
 * Describes frame buffers in the library's terms, with the default pitch taken from FrameBuffer so
 * both agree.
 */
#include "tools/segue/effects/surface_format.h"

namespace segue {

segue_format formatOf(ConstFrameView surface) {
    return segue_format{surface.width(), surface.height(), surface.bitsPerPixel(), surface.pitch()};
}

uint32_t defaultPitch(uint32_t width, uint32_t bitsPerPixel) { return FrameBuffer::defaultPitch(width, bitsPerPixel); }

}  // namespace segue
