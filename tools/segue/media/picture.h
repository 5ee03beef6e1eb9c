#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/segue/media/colour.h"

namespace segue {

// An 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// The largest picture read unless the reader is told less, in pixels (16384 x 16384);
// larger ones are refused before any memory is taken for them.
constexpr uint64_t kMaxPicturePixels = uint64_t{1} << 28;

// Reads a PNG, JPEG, WebP or TIFF file, whatever its name says, as it is shown: a JPEG
// turned upright by its Exif orientation and a TIFF by its orientation tag, CMYK and
// YCCK converted to RGB, and a picture with transparency laid over `background` (each
// pixel blended by its alpha, in its sRGB values). Throws UsageError naming the file and
// the problem when it is missing, truncated, damaged, empty, too large or not a picture.
Picture readPicture(const std::string& path, Colour background = {});

// As readPicture, from a file's bytes already in memory, `name` in each message in the
// file's place; a picture of more than `maxPixels` pixels is refused as too large.
Picture decodePicture(const std::string& name, const std::vector<uint8_t>& bytes, Colour background = {},
                      uint64_t maxPixels = kMaxPicturePixels);

struct PictureSize {
    uint32_t width;
    uint32_t height;
};

// Checks a picture without decoding its pixels: that it is a PNG, JPEG, WebP or TIFF, its header,
// its size, and that its data runs to its end. Returns its upright size. Throws
// UsageError as readPicture does; a picture that passes may still fail to decode.
PictureSize checkPicture(const std::string& path);
// As checkPicture, from a file's bytes already in memory, as decodePicture reads them.
PictureSize checkPictureBytes(const std::string& name, const std::vector<uint8_t>& bytes,
                              uint64_t maxPixels = kMaxPicturePixels);

// Whether the file is a still picture by its first bytes (PNG, JPEG, WebP or TIFF,
// whatever its name says); anything else may be a video clip. Throws UsageError naming
// the file when it is missing, a folder, empty, or a GIF (animations are not shown).
bool isStillPicture(const std::string& path);

// The picture as it is shown, from its rows as stored and an Exif orientation (1 to 8:
// 1 as stored, 3 turned half round, 6 a quarter clockwise, 8 a quarter anticlockwise,
// 2, 4, 5 and 7 mirrored).
Picture uprightPicture(Picture stored, int orientation);

// The picture encoded as a PNG file's bytes.
std::vector<uint8_t> encodePng(const Picture& picture);

// Reads a whole file; throws UsageError when it cannot.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Makes the folder if it is missing and checks that files can be made in it; throws
// UsageError naming --out otherwise.
void prepareOutputFolder(const std::string& folder);

// Writes the bytes to a temporary file beside `path` and renames it into place, so
// `path` is either untouched or complete (see TemporaryFile). Throws UsageError when it
// cannot.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace segue
