#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/segue/commands/command.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

struct PreviewOptions {
    std::string effect;    // an effect's name, or "all"
    std::string fromPath;  // empty: the built-in outgoing picture
    std::string toPath;    // empty: the built-in incoming picture
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t bitsPerPixel = 32;
    ParameterOptions parameters;  // empty: the effect's defaults
    std::string easing;           // the timing curve of the animation's and the sheet's frames; empty: linear
    uint32_t fps = 30;
    std::string outDir;
};

// Writes EFFECT.webp, an animation of the whole effect at the frame rate, and
// EFFECT-sheet.png, a grid of frames at evenly spaced times, into the folder for each
// chosen effect. Throws UsageError on bad usage or bad input; files are written only
// once every effect has rendered.
void runPreview(const PreviewOptions& options);

// segue preview: its options and help, and what runs it.
Command addPreviewCommand(CLI::App& app);

}  // namespace segue
