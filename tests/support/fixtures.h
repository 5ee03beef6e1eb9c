#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

#include "common/pixels.h"
#include "common/surfaces.h"
#include "platform/memory_surface.h"

namespace segue::testing {

// A tick counter that answers from a script, recording how often it was read. Past the
// end of the script it keeps answering the last value.
class ScriptedClock {
public:
    explicit ScriptedClock(std::vector<uint32_t> readings) : readings_(std::move(readings)) {}
    uint32_t operator()() {
        const size_t index = reads_ < readings_.size() ? reads_ : readings_.size() - 1;
        ++reads_;
        if (onRead) onRead(readings_[index]);
        return readings_[index];
    }
    size_t reads() const { return reads_; }
    std::function<void(uint32_t)> onRead;

private:
    std::vector<uint32_t> readings_;
    size_t reads_ = 0;
};

// The four surfaces of one call, of one size and layout.
struct SurfaceSet {
    SurfaceSet(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t pitch = 0)
        : screen(width, height, bitsPerPixel, pitch),
          work(width, height, bitsPerPixel, pitch),
          from(width, height, bitsPerPixel, pitch),
          to(width, height, bitsPerPixel, pitch) {}
    MemorySurface screen;
    MemorySurface work;
    MemorySurface from;
    MemorySurface to;
};

// Pixel (x, y) of a surface as a 32-bit number, whatever the pixel size.
inline uint32_t pixelAt(const MemorySurface& surface, uint32_t x, uint32_t y) {
    if (surface.bitsPerPixel() == 16) return loadPixel<uint16_t>(surface.row(y), static_cast<int32_t>(x));
    return loadPixel<uint32_t>(surface.row(y), static_cast<int32_t>(x));
}

inline void setPixel(MemorySurface& surface, uint32_t x, uint32_t y, uint32_t value) {
    if (surface.bitsPerPixel() == 16) {
        storePixel<uint16_t>(surface.row(y), static_cast<int32_t>(x), static_cast<uint16_t>(value));
    } else {
        storePixel<uint32_t>(surface.row(y), static_cast<int32_t>(x), value);
    }
}

// Fills every pixel (padding untouched) with value(x, y).
inline void paint(MemorySurface& surface, const std::function<uint32_t(uint32_t, uint32_t)>& value) {
    for (uint32_t y = 0; y < surface.height(); ++y)
        for (uint32_t x = 0; x < surface.width(); ++x) setPixel(surface, x, y, value(x, y));
}

// Fills the padding bytes past each row's pixels with a sentinel.
inline void paintPadding(MemorySurface& surface, uint8_t sentinel) {
    const uint32_t rowBytes = surface.width() * surface.bytesPerPixel();
    for (uint32_t y = 0; y < surface.height(); ++y)
        std::memset(surface.row(y) + rowBytes, sentinel, surface.pitch() - rowBytes);
}

inline bool paddingIntact(const MemorySurface& surface, uint8_t sentinel) {
    const uint32_t rowBytes = surface.width() * surface.bytesPerPixel();
    for (uint32_t y = 0; y < surface.height(); ++y)
        for (uint32_t i = rowBytes; i < surface.pitch(); ++i)
            if (surface.row(y)[i] != sentinel) return false;
    return true;
}

// A picture whose every pixel names its own position and picture: never all bits
// clear, never all bits set, so a fill value is never mistaken for a picture pixel.
// Fits 16 bits while width * height stays below 32767.
inline uint32_t positionCode(uint32_t x, uint32_t y, uint32_t width, uint32_t picture) {
    return 1 + picture * 32767u + y * width + x;
}

constexpr uint32_t kFromPicture = 0;
constexpr uint32_t kToPicture = 1;

// The outgoing and incoming pictures painted with their position codes, so that every
// work pixel tells which picture and which place it came from.
inline void paintPositionPictures(SurfaceSet& set) {
    const uint32_t w = set.work.width();
    paint(set.from, [w](uint32_t x, uint32_t y) { return positionCode(x, y, w, kFromPicture); });
    paint(set.to, [w](uint32_t x, uint32_t y) { return positionCode(x, y, w, kToPicture); });
}

// Whether the pixels of two surfaces (padding aside) are equal.
inline bool samePixels(const MemorySurface& a, const MemorySurface& b) {
    const uint32_t rowBytes = a.width() * a.bytesPerPixel();
    for (uint32_t y = 0; y < a.height(); ++y)
        if (std::memcmp(a.row(y), b.row(y), rowBytes) != 0) return false;
    return true;
}

// The EffectContext of a set of surfaces, with row tables, as the frame builds it.
class PreparedSurfaces {
public:
    PreparedSurfaces(SurfaceSet& set, uint32_t param1, uint32_t param2, bool withRowTables = true)
        : surfaces_(&set.work, &set.from, &set.to, param1, param2, withRowTables) {
        surfaces_.fillRowTables();
    }
    const EffectContext& context() const { return surfaces_.context(); }
    bool drawable() const { return surfaces_.drawable(); }

private:
    EffectSurfaces surfaces_;
};

}  // namespace segue::testing
