#pragma once

#include <cstdint>

#include "tools/segue/commands/command.h"

namespace segue {

struct BenchOptions {
    uint32_t width = 1920;
    uint32_t height = 1080;
    uint32_t bitsPerPixel = 32;
    uint32_t durationMs = 1000;  // of each plug-in call of an effect that takes a duration
    uint32_t threads = 1;        // that draw each of the library's frames
};

// Times one frame of each transition on this machine beside a memcpy of one frame, then
// calls each built plug-in's CGEffect for real and counts its presents. Prints both as
// tables. Throws UsageError on bad usage.
void runBench(const BenchOptions& options);

// segue bench: its options and help, and what runs it.
Command addBenchCommand(CLI::App& app);

}  // namespace segue
