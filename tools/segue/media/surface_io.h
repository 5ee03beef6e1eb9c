#pragma once

#include <string>
#include <vector>

#include "tools/segue/base/frame_buffer.h"
#include "tools/segue/media/picture.h"

namespace segue {

// Converts an RGB picture of the surface's size into its pixel format: RGB565 words,
// or 32-bit words with byte 0 blue, 1 green, 2 red and 3 set to 0xFF.
void pictureIntoSurface(const Picture& picture, FrameView surface);
// The surface's pixels as RGB; RGB565 channels are widened by repeating their top bits.
Picture surfaceToPicture(ConstFrameView surface);

// Fills a surface from a file: a `.raw` file is surface memory, exactly pitch * height
// bytes; anything else is a PNG, JPEG, WebP or TIFF picture of exactly the surface's size.
void loadSurface(const std::string& path, FrameView surface);
// The bytes of `path` for a surface: the memory itself for `.raw`, a PNG otherwise.
std::vector<uint8_t> encodeSurface(const std::string& path, ConstFrameView surface);

bool hasRawExtension(const std::string& path);

}  // namespace segue
