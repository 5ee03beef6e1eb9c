// The crossfade's and the fade through black's frames, in order, in the form the processor
// runs widest, on surfaces that are not in the caches: several sets of surfaces, together
// well beyond the last-level cache, taken in turn. Beside them, in blocks taken in turns
// with the frames, a memcpy of one whole frame between the same surfaces; and, for the
// cases drawn on several threads, the same frames on one thread. Each figure is given as
// the median and the fastest.
//
//   build/bench/segue_fade_bench --benchmark_repetitions=3
//   build/bench/segue_fade_bench --benchmark_filter=threads

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "bench/bench_timing.h"
#include "common/cpu_features.h"
#include "common/frame.h"
#include "common/surfaces.h"
#include "crossfade/crossfade.h"
#include "fade_black/fade_black.h"
#include "library/frame_threads.h"
#include "platform/memory_surface.h"

namespace segue::bench {
namespace {

constexpr uint32_t kDurationMs = 1000;
// In-order frames at a host's pace: one every 16 ms, round and round the duration.
constexpr uint32_t kFrameStepMs = 16;
constexpr int kFramesPerBlock = 16;
constexpr int kOtherPerBlock = 8;

enum class Fade { Crossfade, FadeBlack };

struct FadeCase {
    Fade fade;
    uint32_t width, height, bitsPerPixel;
    uint32_t threads;
};

// One set of a call's surfaces and the context the frame builds for them.
struct SurfaceSet {
    SurfaceSet(const FadeCase& c, uint32_t seed)
        : work(c.width, c.height, c.bitsPerPixel),
          from(c.width, c.height, c.bitsPerPixel),
          to(c.width, c.height, c.bitsPerPixel),
          surfaces(&work, &from, &to, kDurationMs, 0, false) {
        paintNoise(from, seed);
        paintNoise(to, seed + 1);
        work.memory() = from.memory();
    }
    MemorySurface work, from, to;
    EffectSurfaces surfaces;
};

// Enough sets that the ones not drawn lately have left the last-level cache: twice what
// the processor reports of it, but from 256 to 512 MiB in all, since a virtual machine may
// report the whole package's cache while a core reaches only its own part.
size_t setsBeyondTheCache(const FadeCase& c) {
    const double cache = static_cast<double>(std::max(0L, sysconf(_SC_LEVEL3_CACHE_SIZE)));
    const double total = std::clamp(2.0 * cache, 256.0 * (1 << 20), 512.0 * (1 << 20));
    const double setBytes = 3.0 * c.width * c.height * (c.bitsPerPixel / 8);
    return std::clamp<size_t>(static_cast<size_t>(total / setBytes) + 1, 2, 64);
}

using AnyFade = std::variant<CrossfadeTransition, FadeBlackTransition>;

void runCase(benchmark::State& state, const FadeCase& c) {
    std::vector<std::unique_ptr<SurfaceSet>> sets;
    for (size_t i = setsBeyondTheCache(c); i > 0; --i) sets.push_back(std::make_unique<SurfaceSet>(c, 2 * i + 1));
    if (!sets.front()->surfaces.drawable()) {
        state.SkipWithError("surfaces refused");
        return;
    }
    AnyFade fade = c.fade == Fade::Crossfade ? AnyFade{CrossfadeTransition{}} : AnyFade{FadeBlackTransition{}};
    std::visit([&](auto& t) { t.prepare(sets.front()->surfaces.context()); }, fade);
    library::FrameThreads threads;
    if (c.threads > 1 && !threads.start(c.threads - 1)) {
        state.SkipWithError("threads refused");
        return;
    }
    size_t next = 0;
    uint32_t ms = 0;
    const auto nextSet = [&]() -> SurfaceSet& {
        SurfaceSet& set = *sets[next];
        next = (next + 1) % sets.size();
        return set;
    };
    // One in-order frame on the next set, timed, in shares or on this thread alone.
    const auto timedFrame = [&](bool inShares) {
        SurfaceSet& set = nextSet();
        ms = (ms + kFrameStepMs) % kDurationMs;
        const auto start = BenchClock::now();
        std::visit(
            [&](auto& t) {
                if (inShares) {
                    renderFrameInShares(t, set.surfaces.context(), ms, threads);
                } else {
                    renderFrameAtDepth(t, set.surfaces.context(), ms);
                }
            },
            fade);
        return nanosecondsSince(start);
    };
    const auto timedCopy = [&] {
        SurfaceSet& set = nextSet();
        const auto start = BenchClock::now();
        std::memcpy(set.work.pixels(), set.to.pixels(), set.work.memory().size());
        return nanosecondsSince(start);
    };
    std::vector<double> frames, copies, oneThread;
    int inBlock = 0;
    for (auto _ : state) {
        const double frameNs = timedFrame(c.threads > 1);
        state.SetIterationTime(frameNs * 1e-9);
        frames.push_back(frameNs);
        if (++inBlock < kFramesPerBlock) continue;
        inBlock = 0;
        for (int i = 0; i < kOtherPerBlock; ++i) copies.push_back(timedCopy());
        if (c.threads > 1) {
            for (int i = 0; i < kOtherPerBlock; ++i) oneThread.push_back(timedFrame(false));
        }
    }
    if (copies.empty()) copies.push_back(timedCopy());
    state.counters["frame_us"] = median(frames) * 1e-3;
    state.counters["frame_fastest_us"] = fastest(frames) * 1e-3;
    state.counters["memcpy_us"] = median(copies) * 1e-3;
    state.counters["memcpy_fastest_us"] = fastest(copies) * 1e-3;
    state.counters["x_memcpy"] = median(frames) / median(copies);
    state.counters["x_memcpy_fastest"] = fastest(frames) / fastest(copies);
    if (!oneThread.empty()) {
        state.counters["one_thread_us"] = median(oneThread) * 1e-3;
        state.counters["speedup"] = median(oneThread) / median(frames);
        state.counters["speedup_fastest"] = fastest(oneThread) / fastest(frames);
    }
    state.counters["sets"] = static_cast<double>(sets.size());
}

void registerCase(const FadeCase& c) {
    std::string name = std::string(c.fade == Fade::Crossfade ? "crossfade" : "fade_black") + "/" +
                       std::to_string(c.width) + "x" + std::to_string(c.height) + "@" + std::to_string(c.bitsPerPixel);
    if (c.threads > 1) name += "/threads:" + std::to_string(c.threads);
    benchmark::RegisterBenchmark(name.c_str(), [c](benchmark::State& state) { runCase(state, c); })
        ->UseManualTime()
        ->Unit(benchmark::kMicrosecond)
        ->MinTime(1.0)
        ->ComputeStatistics("min", [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
}

void registerAll() {
    for (const Fade fade : {Fade::Crossfade, Fade::FadeBlack}) {
        for (const auto& [width, height] : {std::pair<uint32_t, uint32_t>{1920, 1080}, {1024, 768}}) {
            for (const uint32_t bits : {32u, 16u}) registerCase(FadeCase{fade, width, height, bits, 1});
        }
        registerCase(FadeCase{fade, 3840, 2160, 32, 2});
    }
}

}  // namespace
}  // namespace segue::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!segue::bench::limitFormsAsAsked()) return 2;
    std::printf("form: %s\n", segue::vectorFormName(segue::chosenVectorForm()));
    segue::bench::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
