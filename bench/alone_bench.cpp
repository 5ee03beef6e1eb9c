// libsegue's frame on its own beside the in-order frame and a memcpy of one whole frame,
// for each effect at 1920x1080, 32 bits: the three are timed in turns within every
// iteration, so that all meet the same machine. The in-order frames run through the
// transition at 30 fps (the clock's each the wedge since the frame 33 ms before); the
// frame on its own is drawn at the same time, from nothing, and again at 90 % of the
// duration (late_alone_us: the clock's dearest).
//
//   build/release/bench/segue_alone_bench --benchmark_repetitions=5 --benchmark_report_aggregates_only=true

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "segue/segue.h"

namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr uint32_t kFrameStepMs = 33;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

template <class Work>
double nanosecondsOf(Work&& work) {
    const auto start = std::chrono::steady_clock::now();
    work();
    return std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - start).count();
}

segue_transition* makeTransition(segue_effect effect, const segue_format& format) {
    segue_params params;
    segue_params_default(effect, format.width, format.height, &params);
    segue_transition* transition = nullptr;
    segue_transition_create(&params, &format, &transition);
    return transition;
}

void frameAlone(benchmark::State& state, segue_effect effect) {
    const segue_format format{kWidth, kHeight, 32, kWidth * 4};
    const size_t bytes = size_t{format.pitch} * format.height;
    std::vector<uint8_t> from(bytes), to(bytes), work(bytes), out(bytes), copy(bytes);
    for (size_t i = 0; i < bytes; ++i) {
        from[i] = static_cast<uint8_t>(i * 7 / 3);
        to[i] = static_cast<uint8_t>(255 - i % 251);
    }
    segue_transition* alone = makeTransition(effect, format);
    if (alone == nullptr) {
        state.SkipWithError("transition refused");
        return;
    }
    const uint32_t duration = segue_transition_duration_ms(alone);
    const uint32_t late = duration * 9 / 10;
    segue_transition* inOrder = nullptr;
    uint32_t time = duration;  // the in-order frames' time, run through the duration at 30 fps
    std::vector<double> inOrderNs, aloneNs, lateNs, memcpyNs;
    for (auto _ : state) {
        if (time >= duration) {  // a new run of in-order frames, untimed
            segue_transition_destroy(inOrder);
            inOrder = makeTransition(effect, format);
            work = from;
            time = 0;
        }
        const double frame =
            nanosecondsOf([&] { segue_transition_draw(inOrder, time, from.data(), to.data(), work.data()); });
        const double onItsOwn =
            nanosecondsOf([&] { segue_transition_draw_alone(alone, time, from.data(), to.data(), out.data()); });
        const double lateOnItsOwn =
            nanosecondsOf([&] { segue_transition_draw_alone(alone, late, from.data(), to.data(), out.data()); });
        const double copied = nanosecondsOf([&] { std::memcpy(copy.data(), from.data(), bytes); });
        benchmark::DoNotOptimize(out.data());
        benchmark::DoNotOptimize(copy.data());
        state.SetIterationTime(onItsOwn * 1e-9);
        inOrderNs.push_back(frame);
        aloneNs.push_back(onItsOwn);
        lateNs.push_back(lateOnItsOwn);
        memcpyNs.push_back(copied);
        time += kFrameStepMs;
    }
    segue_transition_destroy(inOrder);
    segue_transition_destroy(alone);
    const double frame = median(inOrderNs), onItsOwn = median(aloneNs), copied = median(memcpyNs);
    state.counters["alone_us"] = onItsOwn * 1e-3;
    state.counters["in_order_us"] = frame * 1e-3;
    state.counters["late_alone_us"] = median(lateNs) * 1e-3;
    state.counters["memcpy_us"] = copied * 1e-3;
    // The target: at most the in-order frame plus one frame copy, i.e. at most 1.
    state.counters["extra_x_memcpy"] = (onItsOwn - frame) / copied;
}

void registerAll() {
    for (size_t i = 0; i < segue_effect_count(); ++i) {
        const auto effect = static_cast<segue_effect>(i);
        const std::string name = std::string("alone/") + segue_effect_describe(effect)->name + "/1920x1080@32";
        benchmark::RegisterBenchmark(name.c_str(), [effect](benchmark::State& state) { frameAlone(state, effect); })
            ->UseManualTime()
            ->Unit(benchmark::kMicrosecond)
            ->ComputeStatistics("min",
                                [](const std::vector<double>& v) { return *std::min_element(v.begin(), v.end()); });
    }
}

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    registerAll();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
