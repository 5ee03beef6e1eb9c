#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "tools/segue/commands/command.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

struct PlayOptions {
    std::string effect;
    std::string fromPath;
    std::string toPath;
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t bitsPerPixel = 32;
    ParameterOptions parameters;  // empty: the effect's defaults
    double holdSeconds = 2.0;     // the incoming picture stays on show this long at the end
    std::string pluginPath;       // empty: the library draws; otherwise this plug-in's CGEffect
    uint32_t threads = 1;         // that draw each of the library's frames
    std::string easing;           // the library's timing curve; empty: linear (a plug-in takes none)
};

// Shows the effect in a window in real time: the library's frame at the time the clock
// reads, frame after frame, or with a plug-in library, its CGEffect called as a host
// calls it with every present shown. Escape or closing the window stops it. Prints the
// frames presented and the frame rate, then holds the incoming picture. Throws
// UsageError on bad usage or bad input, or when there is no display to show it on.
void runPlay(const PlayOptions& options);

// segue play: its options and help, and what runs it.
Command addPlayCommand(CLI::App& app);

}  // namespace segue
