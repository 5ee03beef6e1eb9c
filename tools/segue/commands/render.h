#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "tools/segue/commands/command.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

struct RenderOptions {
    std::string effect;
    std::string fromPath;
    std::string toPath;
    std::string workPath;  // empty: the outgoing picture
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t bitsPerPixel = 32;
    uint32_t pitch = 0;                // 0: the row's bytes
    ParameterOptions parameters;       // empty: the effect's defaults
    std::vector<uint32_t> frameTimes;  // elapsedMs of successive frames, in increasing order
    std::string easing;                // the timing curve; empty: linear
    bool finalCopy = false;
    // Each time drawn on its own, as the frames of every millisecond up to it leave the
    // outgoing picture: times in any order, repeats allowed; no work surface, no final copy.
    bool alone = false;
    // `{ms}` in the path writes one file per frame (and `final` for the final copy).
    std::string outPath;
};

// Renders the frames exactly as the plug-in would draw them at the listed times and
// writes the work surface; returns the paths written. Throws UsageError on bad usage
// or bad input; nothing is written then.
std::vector<std::string> runRender(const RenderOptions& options);

// segue render: its options and help, and what runs it.
Command addRenderCommand(CLI::App& app);

}  // namespace segue
