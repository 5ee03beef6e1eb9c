#pragma once

#include <cstdint>
#include <vector>

#include "tools/segue/picture.h"

struct WebPAnimEncoder;

namespace segue {

// An animated WebP built frame by frame, losslessly, looping forever. A frame equal to
// the one before it only lengthens that one.
class WebpAnimation {
public:
    WebpAnimation(uint32_t width, uint32_t height);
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
};

}  // namespace segue
