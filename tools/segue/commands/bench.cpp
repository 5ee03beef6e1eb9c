#include "tools/segue/commands/bench.h"

#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/plugin_library.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/memory_surface.h"
#include "segue/cgeffect.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/effects/surface_format.h"

namespace segue {

namespace {

// Frames are timed until both are reached, and no more often than kMostRuns.
constexpr size_t kLeastRuns = 5;
constexpr size_t kMostRuns = 1000;
constexpr double kLeastSeconds = 0.5;
// Four surfaces of this many bytes at most: a benchmark, not a memory test.
constexpr uint64_t kMostSurfaceBytes = uint64_t{512} << 20;

struct FrameFigures {
    double frameNs;
    double memcpyNs;
};

struct FrameCase {
    segue_effect effect;
    const char* description;
    // The frames one run draws, as fractions of the duration; a run's time is their mean.
    std::vector<double> phases;
};

// Every effect of the library's table: the frames chosen where an effect's cost lies
// elsewhere than in mid-effect, one frame in mid-effect for the others.
std::vector<FrameCase> frameCases() {
    std::vector<double> sweep;
    for (int i = 0; i < 60; ++i) sweep.push_back(i / 60.0);
    const std::vector<FrameCase> chosen = {{SEGUE_EFFECT_FLIP_BLACK, "one frame at phase 0.3", {0.3}},
                                           {SEGUE_EFFECT_RIPPLE, "one frame at 2500 ms, whole picture", {0.625}},
                                           {SEGUE_EFFECT_CLOCK, "mean of 60 frames over the duration", sweep}};
    std::vector<FrameCase> cases;
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const auto effect = static_cast<segue_effect>(e);
        const auto found =
            std::find_if(chosen.begin(), chosen.end(), [&](const FrameCase& c) { return c.effect == effect; });
        cases.push_back(found != chosen.end() ? *found : FrameCase{effect, "one frame in mid-effect", {0.5}});
    }
    return cases;
}

// Surface memory filled with a fixed noise, so that no effect meets a flat picture.
void paintNoise(MemorySurface& surface, uint64_t seed) {
    uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
    for (uint8_t& byte : surface.memory()) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        byte = static_cast<uint8_t>(state >> 24);
    }
}

double nanosecondsSince(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// One run of a case through the library, timed alone, the transition and its threads
// made beforehand.
double timedRunNs(const FrameCase& frameCase, const segue_params& params, const segue_format& format, uint32_t threads,
                  const MemorySurface& from, const MemorySurface& to, MemorySurface& work) {
    Transition transition(params, format);
    transition.setThreads(threads);
    const double duration = transition.durationMs();
    const auto start = std::chrono::steady_clock::now();
    for (const double phase : frameCase.phases) {
        transition.draw(static_cast<uint32_t>(phase * duration), from.pixels(), to.pixels(), work.pixels());
    }
    return nanosecondsSince(start) / static_cast<double>(frameCase.phases.size());
}

// The surfaces every measurement draws on: two noisy pictures, work as the outgoing one.
struct NoisySurfaces {
    explicit NoisySurfaces(const BenchOptions& options)
        : work(options.width, options.height, options.bitsPerPixel),
          from(options.width, options.height, options.bitsPerPixel),
          to(options.width, options.height, options.bitsPerPixel) {
        paintNoise(from, 1);
        paintNoise(to, 2);
        work.memory() = from.memory();
    }
    MemorySurface work;
    MemorySurface from;
    MemorySurface to;
};

// The bench's duration, for the effects that take one (the ripple keeps its own).
void setCallDuration(segue_params& params, uint32_t durationMs) { segue_params_set(&params, "duration", durationMs); }

// A plug-in call's param1 and param2: the effect's defaults, packed as far as the packed
// form holds them, with the bench's duration.
void packedCall(segue_effect effect, const BenchOptions& options, uint32_t& param1, uint32_t& param2) {
    packedDefaults(effect, options.width, options.height, param1, param2);
    segue_params params;
    segue_params_from_packed(effect, param1, param2, &params);
    setCallDuration(params, options.durationMs);
    segue_params_to_packed(&params, &param1, &param2);
}

// Frames and whole-frame copies in turns, so that both meet the same machine.
FrameFigures measureFrames(const FrameCase& frameCase, const BenchOptions& options) {
    NoisySurfaces surfaces(options);
    MemorySurface& work = surfaces.work;
    const MemorySurface& from = surfaces.from;
    const MemorySurface& to = surfaces.to;
    segue_params params;
    segue_params_default(frameCase.effect, options.width, options.height, &params);
    setCallDuration(params, options.durationMs);
    const segue_format format = formatOf(work);
    timedRunNs(frameCase, params, format, options.threads, from, to,
               work);  // the first run pays for memory's first use
    std::vector<double> frames;
    std::vector<double> copies;
    const auto start = std::chrono::steady_clock::now();
    while (frames.size() < kLeastRuns || (frames.size() < kMostRuns && nanosecondsSince(start) < kLeastSeconds * 1e9)) {
        frames.push_back(timedRunNs(frameCase, params, format, options.threads, from, to, work));
        const auto copyStart = std::chrono::steady_clock::now();
        std::memcpy(work.pixels(), to.pixels(), work.memory().size());
        copies.push_back(nanosecondsSince(copyStart));
    }
    return FrameFigures{median(frames), median(copies)};
}

void printFrameTable(const BenchOptions& options) {
    std::printf("%-8s %-38s %12s %9s %9s\n", "", "frame, through libsegue", "ns/frame", "ns/px", "x memcpy");
    const double pixels = static_cast<double>(options.width) * options.height;
    for (const FrameCase& frameCase : frameCases()) {
        const FrameFigures figures = measureFrames(frameCase, options);
        std::printf("%-8s %-38s %12.0f %9.3f %9.2f\n", segue_effect_describe(frameCase.effect)->name,
                    frameCase.description, figures.frameNs, figures.frameNs / pixels,
                    figures.frameNs / figures.memcpyNs);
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
    NoisySurfaces surfaces(options);
    MemorySurface& work = surfaces.work;
    MemorySurface& from = surfaces.from;
    MemorySurface& to = surfaces.to;
    uint32_t param1 = 0;
    uint32_t param2 = 0;
    packedCall(effectNamed(std::string(name)), options, param1, param2);
    int32_t running = 1;
    RECT screenRect{0, 0, static_cast<LONG>(options.width), static_cast<LONG>(options.height)};
    const auto start = std::chrono::steady_clock::now();
    plugin.effect()(&screen, &work, &from, &to, 0, param1, param2, &running, &screenRect);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return CallFigures{screen.bltCount(), seconds};
}

void printCallTable(const BenchOptions& options) {
    std::printf("\n%-11s %9s %9s %11s\n", "plug-in", "presents", "seconds", "presents/s");
    for (const auto& [name, path] : builtPlugins()) {
        const CallFigures figures = playThroughCGEffect(name, std::string(path), options);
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
    const uint64_t surfaceBytes = uint64_t{options.width} * options.height * (options.bitsPerPixel / 8);
    if (surfaceBytes > kMostSurfaceBytes) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": too big to benchmark (a surface of at most " + std::to_string(kMostSurfaceBytes >> 20) +
                         " MiB)");
    }
    std::printf(
        "segue bench: %ux%u at %u bits per pixel, frames on %u thread%s. Frames: medians of repeated runs\n"
        "beside a memcpy of one whole frame; other programs running meanwhile make every figure slower.\n\n",
        options.width, options.height, options.bitsPerPixel, options.threads, options.threads == 1 ? "" : "s");
    printFrameTable(options);
    std::printf(
        "\nEach plug-in through CGEffect, as a host calls it, on one thread: %u ms (%s),\n"
        "every present counted.\n",
        options.durationMs, fixedDurations().c_str());
    printCallTable(options);
}

Command addBenchCommand(CLI::App& app) {
    auto options = std::make_shared<BenchOptions>();
    auto size = std::make_shared<std::string>("1920x1080");
    CLI::App* bench =
        app.add_subcommand("bench", "Time each transition's frames and each plug-in's frame rate on this machine");
    bench->add_option("--size", *size, "Surface size WIDTHxHEIGHT, " + kSideLimit)->capture_default_str();
    bench->add_option("--bpp", options->bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    bench->add_option("--duration", options->durationMs, "Milliseconds of each plug-in call (" + fixedDurations() + ")")
        ->capture_default_str()
        ->check(anyWholeNumber());
    addThreadsOption(bench, options->threads, "1; the plug-ins' calls always run on one");
    return {bench, [options, size] {
                parseSize(*size, options->width, options->height);
                runBench(*options);
            }};
}

}  // namespace segue
