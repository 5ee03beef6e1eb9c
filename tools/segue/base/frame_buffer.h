#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace segue {

// A frame as plain memory: `height` rows of 16-bit (RGB565) or 32-bit pixels, `pitch`
// bytes apart, in exactly pitch * height bytes, all 0 at first.
class FrameBuffer {
public:
    // pitch 0 means the row's own bytes rounded up to a multiple of 4, as hosts give.
    FrameBuffer(uint32_t width, uint32_t height, uint32_t bitsPerPixel, uint32_t pitch = 0)
        : width_(width),
          height_(height),
          bitsPerPixel_(bitsPerPixel),
          pitch_(pitch != 0 ? pitch : defaultPitch(width, bitsPerPixel)),
          memory_(size_t{pitch_} * height) {}

    // The pitch of a frame of that width and depth when none is given.
    static uint32_t defaultPitch(uint32_t width, uint32_t bitsPerPixel) {
        return (width * (bitsPerPixel / 8) + 3) & ~3u;
    }

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t bitsPerPixel() const { return bitsPerPixel_; }
    uint32_t bytesPerPixel() const { return bitsPerPixel_ / 8; }
    uint32_t pitch() const { return pitch_; }
    uint8_t* pixels() { return memory_.data(); }
    const uint8_t* pixels() const { return memory_.data(); }
    std::vector<uint8_t>& memory() { return memory_; }
    const std::vector<uint8_t>& memory() const { return memory_; }
    uint8_t* row(uint32_t y) { return memory_.data() + size_t{y} * pitch_; }
    const uint8_t* row(uint32_t y) const { return memory_.data() + size_t{y} * pitch_; }

private:
    uint32_t width_;
    uint32_t height_;
    uint32_t bitsPerPixel_;
    uint32_t pitch_;
    std::vector<uint8_t> memory_;
};

// Another's frame memory, read or written in place: a FrameBuffer's, or that of any
// frame that says its pixels, size, depth and pitch as a FrameBuffer does (a host's
// surface).
template <typename Byte>
class FrameViewOf {
public:
    template <typename Frame>
    FrameViewOf(Frame& frame)  // not explicit: any frame stands for its memory
        : pixels_(frame.pixels()),
          width_(frame.width()),
          height_(frame.height()),
          bitsPerPixel_(frame.bitsPerPixel()),
          pitch_(frame.pitch()) {}

    uint32_t width() const { return width_; }
    uint32_t height() const { return height_; }
    uint32_t bitsPerPixel() const { return bitsPerPixel_; }
    uint32_t bytesPerPixel() const { return bitsPerPixel_ / 8; }
    uint32_t pitch() const { return pitch_; }
    Byte* pixels() const { return pixels_; }
    Byte* row(uint32_t y) const { return pixels_ + size_t{y} * pitch_; }
    // The bytes of all its rows, pitch * height.
    size_t size() const { return size_t{pitch_} * height_; }

private:
    Byte* pixels_;
    uint32_t width_;
    uint32_t height_;
    uint32_t bitsPerPixel_;
    uint32_t pitch_;
};

using FrameView = FrameViewOf<uint8_t>;
using ConstFrameView = FrameViewOf<const uint8_t>;

}  // namespace segue
