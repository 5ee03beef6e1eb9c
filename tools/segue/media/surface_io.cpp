/*
 * Moves pixels between files, tightly packed RGB pictures and surfaces whose rows are pitch bytes
 * apart. loadSurface and encodeSurface choose the route by the path's extension: raw bytes are
 * copied as they are, row padding included, while pictures go through pictureIntoSurface or
 * surfaceToPicture. A surface that is not 16 bits per pixel is handled as 32-bit.
 */
#include "tools/segue/media/surface_io.h"

#include <algorithm>
#include <cctype>

#include "common/pixels.h"
#include "tools/segue/base/errors.h"

namespace segue {

namespace {

// Red takes the top five bits, green the middle six and blue the low five; the lower bits of each
// channel are dropped, not rounded.
uint16_t toRgb565(uint8_t r, uint8_t g, uint8_t b) {
    return static_cast<uint16_t>(((r >> 3) << 11) | ((g >> 2) << 5) | (b >> 3));
}

// Repeating the top bits makes full scale reach 255: 31 becomes 248 | 7. Shifting back gives the
// same value, so RGB565 survives a trip through a picture.
uint8_t widen5(uint32_t v) { return static_cast<uint8_t>((v << 3) | (v >> 2)); }
uint8_t widen6(uint32_t v) { return static_cast<uint8_t>((v << 2) | (v >> 4)); }

std::string sizeText(uint32_t width, uint32_t height) { return std::to_string(width) + "x" + std::to_string(height); }

}  // namespace

bool hasRawExtension(const std::string& path) {
    if (path.size() < 4) return false;
    std::string tail = path.substr(path.size() - 4);
    // The unsigned char parameter matters: std::tolower is undefined for negative values other
    // than EOF, which a plain char can hold.
    std::transform(tail.begin(), tail.end(), tail.begin(), [](unsigned char c) { return std::tolower(c); });
    return tail == ".raw";
}

// The loops follow the surface's size and do not check the picture's, so the caller must make sure
// that they match, as loadSurface does.
void pictureIntoSurface(const Picture& picture, FrameView surface) {
    for (uint32_t y = 0; y < surface.height(); ++y) {
        uint8_t* row = surface.row(y);
        for (uint32_t x = 0; x < surface.width(); ++x) {
            const uint8_t* rgb = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
            const auto column = static_cast<int32_t>(x);
            if (surface.bitsPerPixel() == 16) {
                storePixel<uint16_t>(row, column, toRgb565(rgb[0], rgb[1], rgb[2]));
            } else {
                storePixel<uint32_t>(row, column,
                                     0xFF000000u | (uint32_t{rgb[0]} << 16) | (uint32_t{rgb[1]} << 8) | rgb[2]);
            }
        }
    }
}

Picture surfaceToPicture(ConstFrameView surface) {
    Picture picture;
    picture.width = surface.width();
    picture.height = surface.height();
    picture.rgb.resize(static_cast<size_t>(picture.width) * picture.height * 3);
    for (uint32_t y = 0; y < surface.height(); ++y) {
        const uint8_t* row = surface.row(y);
        for (uint32_t x = 0; x < surface.width(); ++x) {
            uint8_t* rgb = picture.rgb.data() + (static_cast<size_t>(y) * picture.width + x) * 3;
            const auto column = static_cast<int32_t>(x);
            if (surface.bitsPerPixel() == 16) {
                const uint16_t p = loadPixel<uint16_t>(row, column);
                rgb[0] = widen5(p >> 11);
                rgb[1] = widen6((p >> 5) & 0x3F);
                rgb[2] = widen5(p & 0x1F);
            } else {
                const uint32_t p = loadPixel<uint32_t>(row, column);
                // The casts keep the low eight bits; the top byte of the pixel is ignored.
                rgb[0] = static_cast<uint8_t>(p >> 16);
                rgb[1] = static_cast<uint8_t>(p >> 8);
                rgb[2] = static_cast<uint8_t>(p);
            }
        }
    }
    return picture;
}

void loadSurface(const std::string& path, FrameView surface) {
    if (hasRawExtension(path)) {
        const std::vector<uint8_t> bytes = readFileBytes(path);
        // Checked before the copy, which writes as many bytes as the file holds. On a mismatch the
        // surface is left untouched.
        if (bytes.size() != surface.size()) {
            throw UsageError(path + ": holds " + std::to_string(bytes.size()) + " bytes, a " +
                             sizeText(surface.width(), surface.height()) + " surface with pitch " +
                             std::to_string(surface.pitch()) + " needs exactly " + std::to_string(surface.size()));
        }
        std::copy(bytes.begin(), bytes.end(), surface.pixels());
        return;
    }
    const Picture picture = readPicture(path);
    // Nothing is scaled here; a picture of another size is refused.
    if (picture.width != surface.width() || picture.height != surface.height()) {
        throw UsageError(path + ": the picture is " + sizeText(picture.width, picture.height) + ", --size asks for " +
                         sizeText(surface.width(), surface.height()));
    }
    pictureIntoSurface(picture, surface);
}

std::vector<uint8_t> encodeSurface(const std::string& path, ConstFrameView surface) {
    if (hasRawExtension(path)) return std::vector<uint8_t>(surface.pixels(), surface.pixels() + surface.size());
    return encodePng(surfaceToPicture(surface));
}

}  // namespace segue
