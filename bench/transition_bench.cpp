// One frame of each transition at the sizes hosts show, in nanoseconds per frame, per
// pixel and as a multiple of a memcpy of one whole frame of the same surfaces, measured
// in turns with the frames in the same run. Then whole pictures of 1920x1080, 3840x2160 and
// 7680x4320 through libsegue, every effect on one thread, on two and on one per processor
// (library/NAME: .../threads:N), the thread counts of a case one after the other. Last, what
// one timing curve's eased time costs (easing/CURVE), the curve's text read each time.
//
//   build/bench/segue_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true
//   build/bench/segue_bench --benchmark_filter=library --benchmark_enable_random_interleaving=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include <thread>

#include "bench/frame_cases.h"
#include "common/cpu_features.h"
#include "segue/segue.h"

namespace segue::bench {
namespace {

// Real time each case runs for, at least, per repetition.
constexpr double kMinSecondsPerCase = 0.5;

void runCase(benchmark::State& state, const FrameCase& frameCase) {
    FrameScene scene(frameCase);
    if (!scene.drawable()) {
        state.SkipWithError("surfaces refused");
        return;
    }
    std::vector<double> frameTimes;
    AlternatingBlocks blocks;
    for (auto _ : state) {
        const double frameNs = timedFrameNanoseconds(scene);
        state.SetIterationTime(frameNs * 1e-9);
        frameTimes.push_back(frameNs);
        blocks.frameDone(scene);
    }
    // Medians of both, so that a moment when another job holds the machine weighs no more
    // in the frames than in the memcpy.
    const double frameNs = median(frameTimes);
    const double copyNs = blocks.memcpyNanoseconds(scene);
    state.counters["frame_us"] = frameNs * 1e-3;
    state.counters["ns_per_px"] = frameNs / static_cast<double>(frameCase.pixels);
    state.counters["x_memcpy"] = frameNs / copyNs;
    state.counters["memcpy_us"] = copyNs * 1e-3;
}

void registerCase(const FrameCase& frameCase) {
    const std::string name = std::string(transitionName(frameCase.transition)) + "/" + sizeLabel(frameCase);
    auto* benchmark =
        benchmark::RegisterBenchmark(name.c_str(), [frameCase](benchmark::State& state) { runCase(state, frameCase); });
    benchmark->UseManualTime()->Unit(benchmark::kMicrosecond);
    // On a shared machine the quickest repetition says most about the code itself.
    benchmark->ComputeStatistics("min",
                                 [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    // The recorded time is per frame; a case of many frames reaches its time sooner.
    if (frameCase.frameTimes.size() > 1)
        benchmark->MinTime(kMinSecondsPerCase / static_cast<double>(frameCase.frameTimes.size()));
}

struct Size {
    uint32_t width, height, bitsPerPixel, pitch;
};

// A whole picture's frames through libsegue on state.range(0) threads: the frames of the
// case its transition kind is measured by, the ripple over the whole picture. A sequence
// of frames starts on a fresh transition every run; the making of it and of its threads is
// not timed, nor is a first run that pays for memory's first use.
void runLibraryCase(benchmark::State& state, segue_effect effect, const FrameCase& frameCase) {
    const auto threads = static_cast<uint32_t>(state.range(0));
    const segue_format format{frameCase.width, frameCase.height, 32, frameCase.width * 4};
    MemorySurface from(format.width, format.height, 32), to(format.width, format.height, 32),
        work(format.width, format.height, 32);
    paintNoise(from, 1);
    paintNoise(to, 2);
    work.memory() = from.memory();
    segue_params params;
    segue_params_default(effect, format.width, format.height, &params);
    if (effect != SEGUE_EFFECT_RIPPLE) params.duration_ms = kDurationMs;
    segue_transition* transition = nullptr;
    const auto remake = [&] {
        segue_transition_destroy(transition);
        transition = nullptr;
        return segue_transition_create(&params, &format, &transition) == SEGUE_OK &&
               segue_transition_set_threads(transition, threads) == SEGUE_OK;
    };
    if (!remake()) {
        state.SkipWithError("transition or threads refused");
        segue_transition_destroy(transition);
        return;
    }
    const auto drawFrames = [&] {
        for (const uint32_t ms : frameCase.frameTimes) {
            segue_transition_draw(transition, ms, from.pixels(), to.pixels(), work.pixels());
        }
    };
    drawFrames();
    std::vector<double> frameTimes;
    for (auto _ : state) {
        if (frameCase.frameTimes.size() > 1) {
            state.PauseTiming();
            remake();
            state.ResumeTiming();
        }
        const auto start = BenchClock::now();
        drawFrames();
        const double frameNs = nanosecondsSince(start) / static_cast<double>(frameCase.frameTimes.size());
        state.SetIterationTime(frameNs * 1e-9);
        frameTimes.push_back(frameNs);
    }
    segue_transition_destroy(transition);
    const double frameNs = median(frameTimes);
    state.counters["frame_us"] = frameNs * 1e-3;
    state.counters["ns_per_px"] = frameNs / static_cast<double>(uint64_t{format.width} * format.height);
}

void registerLibraryCases() {
    const TransitionKind kinds[] = {TransitionKind::Flip, TransitionKind::Flip, TransitionKind::Ripple,
                                    TransitionKind::Clock, TransitionKind::Split};  // in the library's order
    const uint32_t processors = std::max(1u, std::thread::hardware_concurrency());
    for (const Size size : {Size{1920, 1080, 32, 0}, Size{3840, 2160, 32, 0}, Size{7680, 4320, 32, 0}}) {
        for (size_t e = 0; e < segue_effect_count(); ++e) {
            const auto effect = static_cast<segue_effect>(e);
            // An effect with no kind of its own here (the fades) is measured as the split
            // is: one frame half-way through.
            const TransitionKind kind = e < std::size(kinds) ? kinds[e] : TransitionKind::Split;
            const FrameCase frameCase = standardCase(kind, size.width, size.height, 32);
            const std::string name =
                std::string("library/") + segue_effect_describe(effect)->name + "/" + sizeLabel(frameCase);
            auto* benchmark = benchmark::RegisterBenchmark(name.c_str(), [effect, frameCase](benchmark::State& state) {
                runLibraryCase(state, effect, frameCase);
            });
            // One thread, two (what a small machine has), and one per processor.
            benchmark->ArgName("threads")->Arg(1);
            if (processors > 1) benchmark->Arg(2);
            if (processors > 2) benchmark->Arg(processors);
            benchmark->UseManualTime()->Unit(benchmark::kMillisecond);
            benchmark->ComputeStatistics("min", [](const std::vector<double>& v) {
                return *std::min_element(v.begin(), v.end());
            });
            if (frameCase.frameTimes.size() > 1) {
                benchmark->MinTime(kMinSecondsPerCase / static_cast<double>(frameCase.frameTimes.size()));
            }
        }
    }
}

// One eased time after another over a 4000 ms transition, as segue_easing_time gives it
// from the curve's text.
void registerEasingCases() {
    std::vector<std::string> curves;
    for (size_t i = 0; i < segue_easing_count(); ++i) curves.emplace_back(segue_easing_name(i));
    curves.emplace_back("cubic-bezier(0.5, 1.2, 0.5, 0.5)");
    curves.emplace_back("steps(7, jump-both)");
    for (const std::string& curve : curves) {
        benchmark::RegisterBenchmark(("easing/" + curve).c_str(), [curve](benchmark::State& state) {
            uint32_t t = 0;
            uint32_t eased = 0;
            for (auto _ : state) {
                segue_easing_time(curve.c_str(), 4000, t, &eased);
                benchmark::DoNotOptimize(eased);
                t = t == 4000 ? 0 : t + 1;
            }
        })->Unit(benchmark::kNanosecond);
    }
}

void registerAll() {
    const std::vector<Size> sizes = {{640, 480, 16, 0}, {1024, 768, 32, 0}, {1920, 1080, 32, 0}};
    // Rows 4096 bytes apart: every pixel of a column falls into the same cache sets.
    const Size pitch4096{1920, 1080, 16, 4096};
    for (const Size& s : sizes) registerCase(standardCase(TransitionKind::Flip, s.width, s.height, s.bitsPerPixel));
    registerCase(
        standardCase(TransitionKind::Flip, pitch4096.width, pitch4096.height, pitch4096.bitsPerPixel, pitch4096.pitch));
    for (const uint32_t side : {640u, kRippleMaxSide}) {
        const uint32_t height = side == 640u ? 480u : side;
        for (const uint32_t bits : {16u, 32u}) registerCase(standardCase(TransitionKind::Ripple, side, height, bits));
    }
    // The ripple over whole pictures of growing size: its cost per pixel against the
    // picture's size, from 720p to 8K.
    const Size wholePictures[] = {{1280, 720, 32, 0},  {1920, 1080, 32, 0}, {2560, 1440, 32, 0}, {3200, 1800, 32, 0},
                                  {3840, 2160, 32, 0}, {5120, 2880, 32, 0}, {7680, 4320, 32, 0}};
    for (const Size& s : wholePictures) registerCase(wholePictureRippleCase(s.width, s.height, s.bitsPerPixel));
    // Beside them, the largest drawn row by row over the whole disc rather than wedge by
    // wedge, and wedge by wedge straight from the pictures.
    for (const Size& s : {wholePictures[4], wholePictures[5], wholePictures[6]}) {
        FrameCase inRows = wholePictureRippleCase(s.width, s.height, s.bitsPerPixel);
        inRows.rippleInRows = true;
        registerCase(inRows);
        FrameCase fromPictures = wholePictureRippleCase(s.width, s.height, s.bitsPerPixel);
        fromPictures.rippleFromPictures = true;
        registerCase(fromPictures);
    }
    // The clock and the split also at 1024x768 in 16 bits, beside the 32-bit case.
    const Size xga16{1024, 768, 16, 0};
    for (const Size& s : sizes) registerCase(standardCase(TransitionKind::Clock, s.width, s.height, s.bitsPerPixel));
    registerCase(standardCase(TransitionKind::Clock, xga16.width, xga16.height, xga16.bitsPerPixel));
    registerCase(standardCase(TransitionKind::Clock, pitch4096.width, pitch4096.height, pitch4096.bitsPerPixel,
                              pitch4096.pitch));
    for (const Size& s : sizes) registerCase(standardCase(TransitionKind::Split, s.width, s.height, s.bitsPerPixel));
    registerCase(standardCase(TransitionKind::Split, xga16.width, xga16.height, xga16.bitsPerPixel));
    registerLibraryCases();
    registerEasingCases();
}

}  // namespace
}  // namespace segue::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    if (!segue::bench::limitFormsAsAsked()) return 2;
    segue::bench::registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
