// Two kinds of figures.
//
// Encoding: whole `segue slideshow` runs of ten 1920x1080 pictures at 30 frames a
// second (half a second's hold each, the clock of 500 ms between: 285 frames), for H.264 and VP9 at each --preset, each run a child process:
//
//   build/release/bench/segue_slideshow_bench --benchmark_filter=encode
//
// `fps` is frames per wall-clock second, `cpu_fps` per second of processor time over
// all threads, `peak_MB` the child's peak resident memory (getrusage), `threads` the
// encoder threads segue gives (one a core), and `psnr_dB` the encoded frames against the
// drawn ones: the same slideshow encoded losslessly (x264 at CRF 0, which keeps the
// yuv420p frames exactly), over the Y, U and V samples of every frame.
//
// Drawing: a slideshow's pipeline up to the encoder's input, beside FFmpeg's cross-fade filter
// making the corresponding transition (the clock beside radial, the split beside horzopen,
// the ripple and the crossfade beside fade), both from the same two 1280x720 pictures at 30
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
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/frame.h>
}
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/memory_surface.h"
#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/effects/animation_times.h"
#include "tools/segue/slideshow/slideshow_frames.h"
#include "tools/segue/media/surface_io.h"
#include "tools/segue/media/video_writer.h"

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
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

void seguePipeline(benchmark::State& state, const std::string& effect) {
    MemorySurface from(kWidth, kHeight, 32);
    MemorySurface to(kWidth, kHeight, 32);
    pictureIntoSurface(builtinOutgoingPicture(kWidth, kHeight), from);
    pictureIntoSurface(builtinIncomingPicture(kWidth, kHeight), to);
    TransitionSettings settings;
    settings.parameters.named["duration"] = std::to_string(kTransitionMs);  // the ripple lasts its own
    SlideshowTransition transition(effect, kWidth, kHeight, 32, settings);
    const std::vector<uint32_t> times = animationTimes(transition.durationMs(), kFps);
    FrameConverter converter(kWidth, kHeight, 32);
    const double cpuStart = processCpuSeconds();
    for (auto _ : state) {
        transition.start(from, to);
        for (const uint32_t elapsedMs : times) {
            const FramePtr converted = converter.convert(transition.drawFrame(elapsedMs));
            benchmark::DoNotOptimize(converted->data[0]);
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
    const std::string loop = "format=yuv420p,loop=loop=" + std::to_string(frames - 1) + ":size=1:start=0,setpts=N/" +
                             std::to_string(kFps) + "/TB";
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

// ---- Encoding ----------------------------------------------------------------------

constexpr uint32_t kEncodeWidth = 1920;
constexpr uint32_t kEncodeHeight = 1080;
constexpr int kEncodePictures = 10;

// Ten pictures, every other one the outgoing built-in picture, of slightly different
// sizes, so each is scaled its own way.
const std::vector<std::string>& encodePictures() {
    static const std::vector<std::string> paths = [] {
        std::vector<std::string> made;
        for (int i = 0; i < kEncodePictures; ++i) {
            const uint32_t width = kEncodeWidth + 40 * static_cast<uint32_t>(i);
            const uint32_t height = kEncodeHeight + 24 * static_cast<uint32_t>(i);
            // Appended, not added up: GCC 12 warns falsely about "p" + std::to_string(i).
            std::string name = "p";
            name += std::to_string(i);
            name += ".png";
            const std::string path = (pictureFolder() / name).string();
            writeFileAtomically(path, encodePng(i % 2 == 0 ? builtinOutgoingPicture(width, height)
                                                           : builtinIncomingPicture(width, height)));
            made.push_back(path);
        }
        return made;
    }();
    return paths;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double cpuSeconds = 0;
    double peakMegabytes = 0;
};

// Runs `segue slideshow` on the ten pictures with the extra arguments, as a child.
ChildRun runSlideshow(const std::vector<std::string>& extra) {
    std::vector<std::string> arguments = {SEGUE_PATH, "slideshow"};
    for (const std::string& path : encodePictures()) arguments.push_back(path);
    for (const char* word :
         {"--size", "1920x1080", "--fps", "30", "--hold", "0.5", "--effect", "clock", "--duration", "500", "--quiet"}) {
        arguments.push_back(word);
    }
    arguments.insert(arguments.end(), extra.begin(), extra.end());
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : arguments) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout)) _exit(127);
        ::execv(SEGUE_PATH, argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    auto seconds = [](const timeval& t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6;
    };
    run.cpuSeconds = seconds(usage.ru_utime) + seconds(usage.ru_stime);
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

// The decoded yuv420p frames of a file, one at a time.
class FrameReader {
public:
    explicit FrameReader(const std::string& path) {
        if (avformat_open_input(&format_, path.c_str(), nullptr, nullptr) < 0) return;
        avformat_find_stream_info(format_, nullptr);
        const AVCodec* codec = avcodec_find_decoder(format_->streams[0]->codecpar->codec_id);
        decoder_ = avcodec_alloc_context3(codec);
        avcodec_parameters_to_context(decoder_, format_->streams[0]->codecpar);
        avcodec_open2(decoder_, codec, nullptr);
        packet_ = av_packet_alloc();
        frame_ = av_frame_alloc();
    }
    ~FrameReader() {
        av_frame_free(&frame_);
        av_packet_free(&packet_);
        avcodec_free_context(&decoder_);
        avformat_close_input(&format_);
    }

    // The next frame, or null at the end.
    const AVFrame* next() {
        if (decoder_ == nullptr) return nullptr;
        for (;;) {
            if (avcodec_receive_frame(decoder_, frame_) == 0) return frame_;
            if (ended_) return nullptr;
            if (av_read_frame(format_, packet_) < 0) {
                avcodec_send_packet(decoder_, nullptr);
                ended_ = true;
                continue;
            }
            if (packet_->stream_index == 0) avcodec_send_packet(decoder_, packet_);
            av_packet_unref(packet_);
        }
    }

private:
    AVFormatContext* format_ = nullptr;
    AVCodecContext* decoder_ = nullptr;
    AVPacket* packet_ = nullptr;
    AVFrame* frame_ = nullptr;
    bool ended_ = false;
};

// PSNR over every Y, U and V sample of every frame; 0 when the frames do not pair up.
double psnrAgainst(const std::string& encoded, const std::string& reference) {
    FrameReader a(encoded);
    FrameReader b(reference);
    double squares = 0;
    double samples = 0;
    for (;;) {
        const AVFrame* x = a.next();
        const AVFrame* y = b.next();
        if (x == nullptr || y == nullptr) {
            if (x != y) return 0;
            break;
        }
        for (int plane = 0; plane < 3; ++plane) {
            const int width = plane == 0 ? x->width : (x->width + 1) / 2;
            const int height = plane == 0 ? x->height : (x->height + 1) / 2;
            for (int row = 0; row < height; ++row) {
                const uint8_t* p = x->data[plane] + static_cast<ptrdiff_t>(row) * x->linesize[plane];
                const uint8_t* q = y->data[plane] + static_cast<ptrdiff_t>(row) * y->linesize[plane];
                for (int i = 0; i < width; ++i) {
                    const double d = static_cast<double>(p[i]) - q[i];
                    squares += d * d;
                }
            }
            samples += static_cast<double>(width) * height;
        }
    }
    return samples == 0 ? 0 : 10 * std::log10(255.0 * 255.0 * samples / std::max(squares, 1e-9));
}

// The slideshow's drawn frames, encoded losslessly once.
const std::string& losslessReference() {
    static const std::string path = [] {
        const std::string made = (pictureFolder() / "reference.mkv").string();
        runSlideshow({"--quality", "100", "--preset", "fast", "--out", made});
        return made;
    }();
    return path;
}

void encodeSlideshow(benchmark::State& state, const std::string& extension, const std::string& preset) {
    const std::string out = (pictureFolder() / ("encoded-" + preset + "." + extension)).string();
    ChildRun total;
    for (auto _ : state) {
        const ChildRun run = runSlideshow({"--preset", preset, "--out", out});
        if (!run.ok) {
            state.SkipWithError("segue slideshow failed");
            return;
        }
        state.SetIterationTime(run.seconds);
        total.seconds += run.seconds;
        total.cpuSeconds += run.cpuSeconds;
        total.peakMegabytes = std::max(total.peakMegabytes, run.peakMegabytes);
    }
    const double frames = 285.0 * static_cast<double>(state.iterations());
    state.counters["fps"] = frames / total.seconds;
    state.counters["cpu_fps"] = frames / total.cpuSeconds;
    state.counters["peak_MB"] = total.peakMegabytes;
    state.counters["threads"] = encoderThreads(videoFormatFor(out));
    state.counters["psnr_dB"] = psnrAgainst(out, losslessReference());
}

// Each segue transition beside the xfade that shows most nearly the same thing.
void registerAll() {
    for (const std::string extension : {"mp4", "webm"}) {
        for (const std::string preset : {"fast", "medium", "slow"}) {
            benchmark::RegisterBenchmark(
                ("encode/" + std::string(extension == "mp4" ? "h264/" : "vp9/") + preset).c_str(),
                [extension, preset](benchmark::State& state) { encodeSlideshow(state, extension, preset); })
                ->UseManualTime()
                ->Iterations(1)
                ->Unit(benchmark::kSecond);
        }
    }
    // The crossfade is xfade's fade itself; the ripple's waves ride on the same fade.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"clock", "radial"},
                                                                    {"split", "horzopen"},
                                                                    {"ripple", "fade"},
                                                                    {"crossfade", "fade"}};
    std::vector<std::string> registered;
    for (const auto& [effect, transition] : pairs) {
        benchmark::RegisterBenchmark(("segue/" + effect).c_str(),
                                     [effect = effect](benchmark::State& state) { seguePipeline(state, effect); })
            ->UseRealTime()
            ->Unit(benchmark::kMillisecond);
        // Each of FFmpeg's transitions once, after the first effect it stands beside.
        if (std::find(registered.begin(), registered.end(), transition) != registered.end()) continue;
        registered.push_back(transition);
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
