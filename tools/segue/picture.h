#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace segue {

// An 8-bit RGB picture, rows top to bottom, three bytes a pixel.
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgb;
};

// Reads a PNG or JPEG file, whatever its name says; throws UsageError naming the file
// and the problem when it is missing, truncated, empty or not a picture.
Picture readPicture(const std::string& path);

// The picture encoded as a PNG file's bytes.
std::vector<uint8_t> encodePng(const Picture& picture);

// Reads a whole file; throws UsageError when it cannot.
std::vector<uint8_t> readFileBytes(const std::string& path);

// Makes the folder if it is missing and checks that files can be made in it; throws
// UsageError naming --out otherwise.
void prepareOutputFolder(const std::string& folder);

// Writes the bytes to a temporary file beside `path` and renames it into place, so
// `path` is either untouched or complete. Throws UsageError when it cannot.
void writeFileAtomically(const std::string& path, const std::vector<uint8_t>& bytes);

}  // namespace segue
