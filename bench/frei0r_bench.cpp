// Each frei0r plug-in's f0r_update2 at 1920x1080 as MLT calls it: one instance, the
// progress set before every frame, then the frame into a fresh-looking output.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "support/frei0r_mixer.h"

namespace {

constexpr unsigned kWidth = 1920;
constexpr unsigned kHeight = 1080;

void BM_Frei0rUpdate2(benchmark::State& state, const std::string& name, double progress) {
    segue::testing::Frei0rMixer mixer(std::string(SEGUE_FREI0R_DIR) + "/" + name + ".so");
    if (!mixer.complete() || mixer.init() != 1) {
        state.SkipWithError("the plug-in does not load");
        return;
    }
    f0r_instance_t instance = mixer.construct(kWidth, kHeight);
    if (instance == nullptr) {
        state.SkipWithError("no instance");
        return;
    }
    const size_t pixels = size_t{kWidth} * kHeight;
    std::vector<uint32_t> from(pixels), to(pixels), out(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        from[i] = 0xFF203080u + static_cast<uint32_t>(i % 251);
        to[i] = 0xFFF0C040u + static_cast<uint32_t>((i * 7) % 253);
    }
    for (auto _ : state) {
        mixer.set(instance, 0, progress);
        mixer.update2(instance, 0.0, from.data(), to.data(), nullptr, out.data());
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
    // Seconds per pixel, printed with its SI prefix (ps, ns).
    state.counters["per_px"] =
        benchmark::Counter(static_cast<double>(pixels),
                           benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
    mixer.destruct(instance);
    mixer.deinit();
}

}  // namespace

// The middle of each transition of the library's table, and near its end, where a frame
// on its own has the most to catch up on (the clock) and a row-by-row transition the most rows.
int main(int argc, char** argv) {
    for (size_t e = 0; e < segue_effect_count(); ++e) {
        const std::string effect = segue_effect_describe(static_cast<segue_effect>(e))->name;
        for (const auto& [when, progress] : {std::pair{"mid", 0.5}, std::pair{"late", 0.95}}) {
            benchmark::RegisterBenchmark(("BM_Frei0rUpdate2/" + effect + "_" + when).c_str(),
                                         [effect, progress](benchmark::State& state) {
                                             BM_Frei0rUpdate2(state, "segue_" + effect, progress);
                                         })
                ->Unit(benchmark::kMicrosecond);
        }
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
