// A slideshow's pipeline up to the encoder's input, beside FFmpeg's cross-fade filter
// making the corresponding transition, both from the same two 1280x720 pictures at 30
// frames a second into a null sink, in frames per second:
//
//   build/release/bench/segue_slideshow_bench --benchmark_repetitions=3
//
// segue's side draws each frame of the transition exactly as `segue slideshow` does and
// converts it to yuv420p through libswscale (the encoder's format). FFmpeg's side runs the
// installed `ffmpeg` executable with xfade, its pictures turned to yuv420p and looped
// before the filter so that it starts from the same place; the benchmark is skipped when
// no `ffmpeg` is on the PATH. `fps` counts the whole process, startup included;
// `fps_net` takes off the time the same command needs for a single frame. Those are
// wall-clock rates; `cpu_fps` (and `cpu_fps_net`) are frames per second of processor
// time over all threads, which a machine shared with other work disturbs less.

extern "C" {
#include <libavutil/frame.h>
}
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "tools/segue/builtin_pictures.h"
#include "tools/segue/picture.h"
#include "tools/segue/preview.h"
#include "tools/segue/slideshow_frames.h"
#include "tools/segue/surface_io.h"
#include "tools/segue/video_writer.h"

namespace segue::bench {
namespace {

constexpr uint32_t kWidth = 1280;
constexpr uint32_t kHeight = 720;
constexpr uint32_t kFps = 30;
constexpr uint32_t kTransitionMs = 1000;

double processCpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

double childrenCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void seguePipeline(benchmark::State& state, const std::string& effect) {
    MemorySurface from(kWidth, kHeight, 32);
    MemorySurface to(kWidth, kHeight, 32);
    pictureIntoSurface(builtinOutgoingPicture(kWidth, kHeight), from);
    pictureIntoSurface(builtinIncomingPicture(kWidth, kHeight), to);
    TransitionSettings settings;
    settings.durationMs = kTransitionMs;  // the ripple lasts its own 4000 ms
    SlideshowTransition transition(effect, kWidth, kHeight, 32, settings);
    const std::vector<uint32_t> times = animationTimes(transition.durationMs(), kFps);
    FrameConverter converter(kWidth, kHeight, 32);
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        transition.start(from, to);
        for (const uint32_t elapsedMs : times) {
            AVFrame* converted = converter.convert(transition.drawFrame(elapsedMs));
            benchmark::DoNotOptimize(converted->data[0]);
            av_frame_free(&converted);
        }
    }
    const auto frames = static_cast<double>(state.iterations() * times.size());
    state.counters["fps"] = benchmark::Counter(frames, benchmark::Counter::kIsRate);
    state.counters["cpu_fps"] = frames / (processCpuSeconds() - cpuStart);
}

bool ffmpegInstalled() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// The two pictures as PNG files, once per run.
const std::filesystem::path& pictureFolder() {
    static const std::filesystem::path folder = [] {
        const std::filesystem::path made =
            std::filesystem::temp_directory_path() / ("segue-slideshow-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(made);
        writeFileAtomically((made / "a.png").string(), encodePng(builtinOutgoingPicture(kWidth, kHeight)));
        writeFileAtomically((made / "b.png").string(), encodePng(builtinIncomingPicture(kWidth, kHeight)));
        return made;
    }();
    return folder;
}

std::string xfadeCommand(const std::string& transition, uint32_t frames) {
    const std::string loop = "format=yuv420p,loop=loop=" + std::to_string(frames - 1) +
                             ":size=1:start=0,setpts=N/" + std::to_string(kFps) + "/TB";
    const std::string duration = std::to_string(static_cast<double>(frames) / kFps);
    const std::string input = " -framerate " + std::to_string(kFps) + " -i ";
    return "ffmpeg -hide_banner -loglevel error -nostdin" + input + (pictureFolder() / "a.png").string() + input +
           (pictureFolder() / "b.png").string() + " -filter_complex \"[0:v]" + loop + "[a];[1:v]" + loop +
           "[b];[a][b]xfade=transition=" + transition + ":duration=" + duration +
           ":offset=0\" -fps_mode passthrough -f null - >/dev/null 2>&1";
}

struct RunTime {
    double seconds;
    double cpuSeconds;
};

// Wall-clock and processor time of a command; negative when it failed.
RunTime timeToRun(const std::string& command) {
    const double cpuStart = childrenCpuSeconds();
    const auto start = std::chrono::steady_clock::now();
    if (std::system(command.c_str()) != 0) return {-1, -1};
    return {std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(),
            childrenCpuSeconds() - cpuStart};
}

void ffmpegXfade(benchmark::State& state, const std::string& transition) {
    if (!ffmpegInstalled()) {
        state.SkipWithError("no ffmpeg executable on the PATH");
        return;
    }
    const uint32_t frames = kTransitionMs * kFps / 1000;
    const std::string whole = xfadeCommand(transition, frames);
    const std::string single = xfadeCommand(transition, 1);
    RunTime wholeTotal{0, 0};
    RunTime singleTotal{0, 0};
    for (auto _ : state) {
        const RunTime run = timeToRun(whole);
        const RunTime startup = timeToRun(single);
        if (run.seconds < 0 || startup.seconds < 0) {
            state.SkipWithError(("ffmpeg failed: " + whole).c_str());
            return;
        }
        state.SetIterationTime(run.seconds);
        wholeTotal = {wholeTotal.seconds + run.seconds, wholeTotal.cpuSeconds + run.cpuSeconds};
        singleTotal = {singleTotal.seconds + startup.seconds, singleTotal.cpuSeconds + startup.cpuSeconds};
    }
    const double runs = static_cast<double>(state.iterations());
    state.counters["fps"] = frames * runs / wholeTotal.seconds;
    state.counters["fps_net"] = (frames - 1) * runs / (wholeTotal.seconds - singleTotal.seconds);
    state.counters["cpu_fps"] = frames * runs / wholeTotal.cpuSeconds;
    state.counters["cpu_fps_net"] = (frames - 1) * runs / (wholeTotal.cpuSeconds - singleTotal.cpuSeconds);
}

// Each segue transition beside the xfade that shows most nearly the same thing.
void registerAll() {
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"clock", "radial"}, {"split", "horzopen"}, {"ripple", "fade"}};
    for (const auto& [effect, transition] : pairs) {
        benchmark::RegisterBenchmark(("segue/" + effect).c_str(),
                                     [effect = effect](benchmark::State& state) { seguePipeline(state, effect); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark(("ffmpeg_xfade/" + transition).c_str(),
                                     [transition = transition](benchmark::State& state) {
                                         ffmpegXfade(state, transition);
                                     })
            ->UseManualTime()
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond);
    }
}

}  // namespace
}  // namespace segue::bench

int main(int argc, char** argv) {
    segue::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(segue::bench::pictureFolder());
    return 0;
}
