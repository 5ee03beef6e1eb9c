/*
 * Prints two tables of speed: the cost of single frames beside a plain memcpy, then the presents
 * per second of whole plug-in calls. runBench checks the options before any surface is made, then
 * prints the tables one after the other. The first times each case's scene many times and takes
 * the median. The second loads each built plug-in, calls its CGEffect once on surfaces filled with
 * noise, and reads the number of presents from the screen surface. Both take their size and depth
 * from the same options.
 */
#include "tools/segue/bench.h"

#include "tools/segue/plugin_library.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "bench/frame_cases.h"
#include "platform/memory_surface.h"
#include "segue/cgeffect.h"
#include "tools/segue/errors.h"

namespace segue {

namespace {

// Frames are timed until both are reached, and no more often than kMostRuns.
constexpr size_t kLeastRuns = 5;
constexpr size_t kMostRuns = 1000;
// Half a second of measuring per case. A frame of 200 ms passes that on its third run but still
// gets five; very quick frames stop at kMostRuns even if time is left.
constexpr double kLeastSeconds = 0.5;
// Four surfaces of this many bytes at most: a benchmark, not a memory test.
constexpr uint64_t kMostSurfaceBytes = uint64_t{512} << 20;

struct FrameFigures {
    double frameNs;
    double memcpyNs;
    // What ns/px divides by: the count the case itself carries, which need not be the surface's
    // width times height.
    uint64_t pixels;
};

FrameFigures measureFrames(const bench::FrameCase& frameCase) {
    bench::FrameScene scene(frameCase);
    bench::timedFrameNanoseconds(scene);  // the first frame pays for memory's first use
    std::vector<double> times;
    bench::AlternatingBlocks blocks;
    const auto start = bench::BenchClock::now();
    while (times.size() < kLeastRuns ||
           (times.size() < kMostRuns && bench::nanosecondsSince(start) < kLeastSeconds * 1e9)) {
        times.push_back(bench::timedFrameNanoseconds(scene));
        // Called after every timed frame and outside its timing, so whatever it costs is not in
        // the frame's figure, though it does count towards the half second.
        blocks.frameDone(scene);
    }
    return FrameFigures{bench::median(times), blocks.memcpyNanoseconds(scene), frameCase.pixels};
}

const char* caseDescription(bench::TransitionKind kind) {
    switch (kind) {
        case bench::TransitionKind::Flip: return "one frame at phase 0.3";
        case bench::TransitionKind::Ripple: return "one frame at 2500 ms";
        case bench::TransitionKind::Clock: return "mean of 60 frames over 1000 ms";
        case bench::TransitionKind::Split: return "one frame in mid-effect";
    }
    // The switch has no default, so a compiler that checks enum switches can point out a kind
    // without a description. This line is reached only by a value outside the four.
    return "";
}

void printFrameTable(const BenchOptions& options) {
    std::printf("%-8s %-32s %12s %9s %9s\n", "", "frame", "ns/frame", "ns/px", "x memcpy");
    for (const auto kind : {bench::TransitionKind::Flip, bench::TransitionKind::Ripple, bench::TransitionKind::Clock,
                            bench::TransitionKind::Split}) {
        const bench::FrameCase frameCase = bench::standardCase(kind, options.width, options.height, options.bitsPerPixel);
        const FrameFigures figures = measureFrames(frameCase);
        std::string description = caseDescription(kind);
        // The ripple's sides are capped at kRippleMaxSide, so its row names the size really used.
        // playThroughCGEffect applies the same cap when it packs param2.
        if (kind == bench::TransitionKind::Ripple) {
            description += ", " + std::to_string(std::min(options.width, bench::kRippleMaxSide)) + "x" +
                           std::to_string(std::min(options.height, bench::kRippleMaxSide));
        }
        std::printf("%-8s %-32s %12.0f %9.3f %9.2f\n", bench::transitionName(kind), description.c_str(), figures.frameNs,
                    figures.frameNs / static_cast<double>(figures.pixels), figures.frameNs / figures.memcpyNs);
        // Each row takes a while to measure; flushing shows it as soon as it is ready, even when
        // the output goes to a pipe.
        std::fflush(stdout);
    }
}

struct CallFigures {
    int presents;
    double seconds;
};

// One whole call of the plug-in's CGEffect on surfaces of segue's own memory, timed by
// the system clock like any host; every present lands in the screen surface.
CallFigures playThroughCGEffect(std::string_view name, const std::string& path, const BenchOptions& options) {
    const PluginLibrary plugin(path);
    MemorySurface screen(options.width, options.height, options.bitsPerPixel);
    MemorySurface work(options.width, options.height, options.bitsPerPixel);
    MemorySurface from(options.width, options.height, options.bitsPerPixel);
    MemorySurface to(options.width, options.height, options.bitsPerPixel);
    bench::paintNoise(from, 1);
    bench::paintNoise(to, 2);
    // The work surface starts as a copy of the outgoing picture. The two have the same size and
    // depth, so their memory matches byte for byte.
    work.memory() = from.memory();
    // By default param1 is the duration and param2 is 0. The ripple replaces both with its packed
    // values, so the bench's duration does not reach it; the split keeps the duration and sets
    // only param2.
    uint32_t param1 = options.durationMs;
    uint32_t param2 = 0;
    if (name == "ripple") {
        param1 = segueRippleParam1(0, 0);
        param2 = segueRippleParam2(std::min(options.width, bench::kRippleMaxSide),
                                   std::min(options.height, bench::kRippleMaxSide), 0);
    } else if (name == "split") {
        param2 = 100;
    }
    int32_t running = 1;
    RECT screenRect{0, 0, static_cast<LONG>(options.width), static_cast<LONG>(options.height)};
    // Loading the plug-in and making and painting the surfaces are done by now, so the clock
    // covers the CGEffect call alone.
    const auto start = std::chrono::steady_clock::now();
    plugin.effect()(&screen, &work, &from, &to, 0, param1, param2, &running, &screenRect);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return CallFigures{screen.bltCount(), seconds};
}

void printCallTable(const BenchOptions& options) {
    std::printf("\n%-11s %9s %9s %11s\n", "plug-in", "presents", "seconds", "presents/s");
    for (const auto& [name, path] : builtPlugins()) {
        const CallFigures figures = playThroughCGEffect(name, std::string(path), options);
        // The name is copied into a string because %s needs a terminating zero, which a
        // string_view does not promise. The rate divides by the measured seconds, not the duration
        // asked for: 90 presents in 1.5 seconds give 60.0.
        std::printf("%-11s %9d %9.3f %11.1f\n", std::string(name).c_str(), figures.presents, figures.seconds,
                    static_cast<double>(figures.presents) / figures.seconds);
        std::fflush(stdout);
    }
}

}  // namespace

void runBench(const BenchOptions& options) {
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.durationMs == 0) throw UsageError("--duration 0: must be at least 1 ms");
    // The first factor is widened so that the product is worked out in 64 bits; in 32 bits, 65536
    // by 65536 would wrap to 0 and pass the limit. A surface of 1920x1080 at 32 bits takes 8294400
    // bytes, and one of exactly 512 MiB is still accepted.
    const uint64_t surfaceBytes = uint64_t{options.width} * options.height * (options.bitsPerPixel / 8);
    if (surfaceBytes > kMostSurfaceBytes) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": too big to benchmark (a surface of at most " + std::to_string(kMostSurfaceBytes >> 20) +
                         " MiB)");
    }
    std::printf("segue bench: %ux%u at %u bits per pixel, one thread. Frames: medians of repeated runs beside a\n"
                "memcpy of one whole frame; other programs running meanwhile make every figure slower.\n\n",
                options.width, options.height, options.bitsPerPixel);
    printFrameTable(options);
    std::printf("\nEach plug-in through CGEffect, as a host calls it: %u ms (the ripple its own 4000 ms),\n"
                "every present counted.\n",
                options.durationMs);
    printCallTable(options);
}

}  // namespace segue
