#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace segue {

struct RenderOptions {
    std::string effect;
    std::string fromPath;
    std::string toPath;
    std::string workPath;  // empty: the outgoing picture
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t pitch = 0;  // 0: the row's bytes
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    std::vector<uint32_t> frameTimes;  // elapsedMs of successive frames
    bool finalCopy = false;
    // `{ms}` in the path writes one file per frame (and `final` for the final copy).
    std::string outPath;
};

// Renders the frames exactly as the plug-in would draw them at the listed times and
// writes the work surface. Throws UsageError on bad usage or bad input; nothing is
// written then.
void runRender(const RenderOptions& options);

// Reads "WxH"; throws UsageError unless both are whole numbers from 1 to the limit.
void parseSize(const std::string& text, uint32_t& width, uint32_t& height);

}  // namespace segue
