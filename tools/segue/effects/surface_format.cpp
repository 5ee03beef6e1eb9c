#include "tools/segue/effects/surface_format.h"

namespace segue {

segue_format formatOf(const MemorySurface& surface) {
    return segue_format{surface.width(), surface.height(), surface.bitsPerPixel(), surface.pitch()};
}

uint32_t defaultPitch(uint32_t width, uint32_t bitsPerPixel) {
    // Asked of a surface without rows, which holds no memory, so that the rule is written
    // once, in MemorySurface.
    return MemorySurface(width, 0, bitsPerPixel).pitch();
}

}  // namespace segue
