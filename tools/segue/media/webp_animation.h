#pragma once

#include <cstdint>
#include <optional>
#include <vector>

#include "tools/segue/media/picture.h"

struct WebPAnimEncoder;

namespace segue {

// An animated WebP built frame by frame, looping forever: lossless, or lossy at a
// quality from 0 to 100 (libwebp's own scale). A frame equal to the one before it only
// lengthens that one.
class WebpAnimation {
public:
    WebpAnimation(uint32_t width, uint32_t height, std::optional<int> lossyQuality = {});
    ~WebpAnimation();
    WebpAnimation(const WebpAnimation&) = delete;
    WebpAnimation& operator=(const WebpAnimation&) = delete;

    // Shows `frame` from `startMs` on; start times must not decrease.
    void addFrame(const Picture& frame, int startMs);
    // The file's bytes, the last frame shown until `endMs`.
    std::vector<uint8_t> finish(int endMs);

private:
    WebPAnimEncoder* encoder_;
    uint32_t width_;
    uint32_t height_;
    std::optional<int> lossyQuality_;
};

}  // namespace segue
