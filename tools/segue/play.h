#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace segue {

struct PlayOptions {
    std::string effect;
    std::string fromPath;
    std::string toPath;
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t bitsPerPixel = 32;
    std::optional<uint32_t> param1;  // empty: the effect's default
    std::optional<uint32_t> param2;
    std::string pluginPath;  // empty: the plug-in built with this segue
};

// Loads the effect's plug-in library, calls its CGEffect on surfaces of segue's own
// memory and shows every present in a window, in real time. Escape or closing the
// window stops the effect. Prints the frames presented and the frame rate. Throws
// UsageError on bad usage or bad input.
void runPlay(const PlayOptions& options);

}  // namespace segue
