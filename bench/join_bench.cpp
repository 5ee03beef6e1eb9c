// Joining clips: `segue join` beside `ffmpeg` with xfade, on three 1920x1080 30 fps
// H.264 clips of 6 s joined by transitions of 1 s (the clock against xfade's radial, the
// split against horzopen); the ripple always lasts 4 s, so its clips last 9 s, against
// xfade's fade of 4 s. Needs an `ffmpeg` executable (which also makes the clips):
//
//   build/release/bench/segue_join_bench
//
// encode/EFFECT: whole runs, each a child process, both sides encoding with libx264 at
// preset medium, CRF 18 (segue's default quality), 4 threads and the same look-ahead,
// the two commands run in turn (segue, ffmpeg, segue, ...) so that drift of the machine's
// speed falls on both. For each side the fastest and the median wall-clock time and the
// largest peak memory (getrusage), and the median ratio segue / ffmpeg of the pairs.
//
// sound/EFFECT: what the clips' own sound (AAC, 48 kHz stereo, crossfaded) costs: whole
// `segue join` runs with it and with --mute, in turn. The encode rows leave it out on both
// sides (--mute, -an).
//
// pipeline/EFFECT: the same up to the encoder's input, nothing encoded: segue's frames
// decoded, fitted, drawn and converted to yuv420p in this process (as `segue join` does
// them; a clip's frame away from the transitions goes on as decoded), against ffmpeg's decoders and filter graph into its null muxer, in turn.

extern "C" {
#include <libavutil/frame.h>
}
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "tools/segue/effects/animation_times.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/media/clip.h"
#include "tools/segue/media/video_writer.h"
#include "tools/segue/slideshow/slideshow_frames.h"

namespace segue::bench {
namespace {

constexpr uint32_t kWidth = 1920;
constexpr uint32_t kHeight = 1080;
constexpr uint32_t kFps = 30;
constexpr int kPairs = 3;  // runs of each side

struct Join {
    std::string effect;     // segue's
    std::string xfade;      // the xfade transition that shows most nearly the same
    int clipSeconds;        // each of the three clips'
    int transitionSeconds;  // each of the two transitions'
};

const std::vector<Join>& joins() {
    static const std::vector<Join> all = {{"clock", "radial", 6, 1},
                                          {"split", "horzopen", 6, 1},
                                          {"ripple", "fade", 9, 4}};
    return all;
}

const std::filesystem::path& folder() {
    static const std::filesystem::path made = [] {
        const auto path = std::filesystem::temp_directory_path() / ("segue-join-bench-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        return path;
    }();
    return made;
}

bool ffmpegInstalled() { return std::system("command -v ffmpeg >/dev/null 2>&1") == 0; }

// Three clips of that length, each a test pattern of its own hue with a tone of its
// own (AAC, stereo, 48 kHz), made once.
std::vector<std::string> clips(int seconds) {
    std::vector<std::string> paths;
    for (int i = 0; i < 3; ++i) {
        const std::string path = (folder() / (std::to_string(seconds) + "s-" + std::to_string(i) + ".mp4")).string();
        if (!std::filesystem::exists(path)) {
            const std::string command =
                "ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i testsrc2=size=" + std::to_string(kWidth) +
                "x" + std::to_string(kHeight) + ":rate=" + std::to_string(kFps) +
                ":duration=" + std::to_string(seconds) +
                " -f lavfi -i sine=frequency=" + std::to_string(440 + 220 * i) +
                ":sample_rate=48000:duration=" + std::to_string(seconds) + " -vf hue=h=" + std::to_string(i * 120) +
                " -c:v libx264 -preset veryfast -crf 16 -pix_fmt yuv420p -c:a aac -ac 2 " + path;
            if (std::system(command.c_str()) != 0) return {};
        }
        paths.push_back(path);
    }
    return paths;
}

struct ChildRun {
    bool ok = false;
    double seconds = 0;
    double peakMegabytes = 0;
};

// Runs the program (found on the PATH) with the arguments as a child, its output thrown away.
ChildRun runChild(std::vector<std::string> arguments) {
    const auto start = std::chrono::steady_clock::now();
    const pid_t child = ::fork();
    if (child == 0) {
        std::vector<char*> argv;
        for (std::string& word : arguments) argv.push_back(word.data());
        argv.push_back(nullptr);
        if (!std::freopen("/dev/null", "w", stdout) || !std::freopen("/dev/null", "w", stderr)) _exit(127);
        ::execvp(argv[0], argv.data());
        _exit(127);
    }
    int status = 0;
    rusage usage{};
    ::wait4(child, &status, 0, &usage);
    ChildRun run;
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    run.peakMegabytes = static_cast<double>(usage.ru_maxrss) / 1024.0;
    return run;
}

// ffmpeg's command for the join: the offsets added up by hand, as its users do.
std::vector<std::string> xfadeCommand(const Join& join, const std::vector<std::string>& paths, bool encode) {
    std::vector<std::string> command = {"ffmpeg", "-hide_banner", "-loglevel", "error", "-nostdin", "-y"};
    for (const std::string& path : paths) command.insert(command.end(), {"-i", path});
    const int d = join.transitionSeconds;
    const int first = join.clipSeconds - d;
    const int second = 2 * join.clipSeconds - 2 * d;
    const std::string fade = "xfade=transition=" + join.xfade + ":duration=" + std::to_string(d) + ":offset=";
    command.insert(command.end(), {"-filter_complex",
                                   "[0:v][1:v]" + fade + std::to_string(first) + "[ab];[ab][2:v]" + fade +
                                       std::to_string(second) + ",format=yuv420p[v]",
                                   "-map", "[v]", "-an"});
    if (!encode) {
        command.insert(command.end(), {"-f", "null", "-"});
        return command;
    }
    // What segue gives x264: preset medium, CRF 18, 4 threads, 22 frames' look-ahead.
    command.insert(command.end(),
                   {"-c:v", "libx264", "-preset", "medium", "-crf", "18", "-threads", "4", "-x264-params",
                    "rc-lookahead=22:sync-lookahead=0", (folder() / ("ffmpeg-" + join.effect + ".mp4")).string()});
    return command;
}

// segue's command for the join, without sound as ffmpeg's (-an) unless asked for.
std::vector<std::string> segueCommand(const Join& join, const std::vector<std::string>& paths, bool sound = false) {
    std::vector<std::string> command = {SEGUE_PATH, "join"};
    command.insert(command.end(), paths.begin(), paths.end());
    command.insert(command.end(), {"--size", "1920x1080", "--effect", join.effect, "--quiet", "--preset", "medium",
                                   "--out", (folder() / ("segue-" + join.effect + ".mp4")).string()});
    if (!sound) command.push_back("--mute");
    if (join.effect != "ripple")
        command.insert(command.end(), {"--duration", std::to_string(join.transitionSeconds * 1000)});
    return command;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

double fastest(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

struct Sides {
    std::vector<double> segue;
    std::vector<double> ffmpeg;
    double seguePeak = 0;
    double ffmpegPeak = 0;

    void report(benchmark::State& state) const {
        std::vector<double> ratios;
        for (size_t i = 0; i < segue.size(); ++i) ratios.push_back(segue[i] / ffmpeg[i]);
        state.counters["segue_s_min"] = fastest(segue);
        state.counters["segue_s_median"] = median(segue);
        state.counters["ffmpeg_s_min"] = fastest(ffmpeg);
        state.counters["ffmpeg_s_median"] = median(ffmpeg);
        state.counters["ratio_median"] = median(ratios);
        if (seguePeak > 0) state.counters["segue_peak_MB"] = seguePeak;
        state.counters["ffmpeg_peak_MB"] = ffmpegPeak;
    }
};

// The three clips of the join, made once; none, and the case skipped, without ffmpeg.
std::vector<std::string> clipsOrSkip(benchmark::State& state, const Join& join) {
    const std::vector<std::string> paths = ffmpegInstalled() ? clips(join.clipSeconds) : std::vector<std::string>{};
    if (paths.empty()) state.SkipWithError("no ffmpeg executable on the PATH to make the clips and join them");
    return paths;
}

void encodeJoin(benchmark::State& state, const Join& join) {
    const std::vector<std::string> paths = clipsOrSkip(state, join);
    if (paths.empty()) return;
    Sides sides;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const ChildRun ours = runChild(segueCommand(join, paths));
            const ChildRun theirs = runChild(xfadeCommand(join, paths, true));
            if (!ours.ok || !theirs.ok) {
                state.SkipWithError(!ours.ok ? "segue join failed" : "ffmpeg failed");
                return;
            }
            sides.segue.push_back(ours.seconds);
            sides.ffmpeg.push_back(theirs.seconds);
            sides.seguePeak = std::max(sides.seguePeak, ours.peakMegabytes);
            sides.ffmpegPeak = std::max(sides.ffmpegPeak, theirs.peakMegabytes);
        }
        state.SetIterationTime(median(sides.segue));
    }
    sides.report(state);
}

// What the clips' own sound costs: segue with it against segue --mute, in turn.
void soundJoin(benchmark::State& state, const Join& join) {
    const std::vector<std::string> paths = ffmpegInstalled() ? clips(join.clipSeconds) : std::vector<std::string>{};
    if (paths.empty()) {
        state.SkipWithError("no ffmpeg executable on the PATH to make the clips");
        return;
    }
    std::vector<double> withSound;
    std::vector<double> muted;
    std::vector<double> ratios;
    double peakWith = 0;
    double peakMuted = 0;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const ChildRun sound = runChild(segueCommand(join, paths, true));
            const ChildRun mute = runChild(segueCommand(join, paths, false));
            if (!sound.ok || !mute.ok) {
                state.SkipWithError("segue join failed");
                return;
            }
            withSound.push_back(sound.seconds);
            muted.push_back(mute.seconds);
            ratios.push_back(sound.seconds / mute.seconds);
            peakWith = std::max(peakWith, sound.peakMegabytes);
            peakMuted = std::max(peakMuted, mute.peakMegabytes);
        }
        state.SetIterationTime(median(withSound));
    }
    state.counters["sound_s_min"] = fastest(withSound);
    state.counters["sound_s_median"] = median(withSound);
    state.counters["mute_s_min"] = fastest(muted);
    state.counters["mute_s_median"] = median(muted);
    state.counters["ratio_median"] = median(ratios);
    state.counters["sound_peak_MB"] = peakWith;
    state.counters["mute_peak_MB"] = peakMuted;
}

// segue's join up to the encoder's input: each output frame's clip frames decoded and
// fitted, the transitions drawn on their own, every frame converted to yuv420p.
void segueFrames(const Join& join, const std::vector<std::string>& paths) {
    TransitionSettings settings;
    if (join.effect != "ripple") settings.parameters.named["duration"] = std::to_string(join.transitionSeconds * 1000);
    settings.threads = threadsPerProcessor();
    const FrameFit fit{kWidth, kHeight, 32, false, {}};
    FrameConverter converter(kWidth, kHeight, 32);
    auto toEncoder = [&converter](ConstFrameView frame) {
        const FramePtr converted = converter.convert(frame);
        benchmark::DoNotOptimize(converted->data[0]);
    };
    const uint64_t clipFrames = static_cast<uint64_t>(join.clipSeconds) * kFps;
    std::unique_ptr<ClipFrames> shown;
    uint64_t shownAt = 0;
    for (size_t i = 0; i < paths.size(); ++i) {
        auto coming = std::make_unique<ClipFrames>(paths[i], probeClip(paths[i]), fit);
        uint64_t comingAt = 0;
        if (shown) {
            SlideshowTransition transition(join.effect, kWidth, kHeight, 32, settings);
            for (const uint32_t elapsedMs : animationTimes(transition.durationMs(), kFps)) {
                const FrameBuffer& from = shown->frameAt(shownAt++, kFps);
                toEncoder(transition.drawAlone(elapsedMs, from, coming->frameAt(comingAt++, kFps)));
            }
        }
        shown = std::move(coming);
        shownAt = comingAt;
        // Away from the transitions a decoded yuv420p frame of the output's size goes to
        // the encoder as it is, as `segue join` sends it.
        const uint64_t end = clipFrames - (i + 1 < paths.size() ? uint64_t(join.transitionSeconds) * kFps : 0);
        while (shownAt < end) {
            shown->advance(shownAt++, kFps);
            const AVFrame* decoded = shown->decodedAsShown();
            if (decoded != nullptr && decoded->format == AV_PIX_FMT_YUV420P) {
                AVFrame* sent = av_frame_clone(decoded);
                benchmark::DoNotOptimize(sent->data[0]);
                av_frame_free(&sent);
            } else {
                toEncoder(shown->frame());
            }
        }
    }
}

void pipelineJoin(benchmark::State& state, const Join& join) {
    const std::vector<std::string> paths = clipsOrSkip(state, join);
    if (paths.empty()) return;
    Sides sides;
    for (auto _ : state) {
        for (int pair = 0; pair < kPairs; ++pair) {
            const auto start = std::chrono::steady_clock::now();
            segueFrames(join, paths);
            sides.segue.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
            const ChildRun theirs = runChild(xfadeCommand(join, paths, false));
            if (!theirs.ok) {
                state.SkipWithError("ffmpeg failed");
                return;
            }
            sides.ffmpeg.push_back(theirs.seconds);
            sides.ffmpegPeak = std::max(sides.ffmpegPeak, theirs.peakMegabytes);
        }
        state.SetIterationTime(median(sides.segue));
    }
    sides.report(state);
}

void registerAll() {
    for (const Join& join : joins()) {
        benchmark::RegisterBenchmark(("encode/" + join.effect).c_str(),
                                     [&join](benchmark::State& state) { encodeJoin(state, join); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("sound/" + join.effect).c_str(),
                                     [&join](benchmark::State& state) { soundJoin(state, join); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
        benchmark::RegisterBenchmark(("pipeline/" + join.effect).c_str(),
                                     [&join](benchmark::State& state) { pipelineJoin(state, join); })
            ->UseManualTime()
            ->Iterations(1)
            ->Unit(benchmark::kSecond);
    }
}

}  // namespace
}  // namespace segue::bench

int main(int argc, char** argv) {
    segue::bench::registerAll();
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove_all(segue::bench::folder());
    return 0;
}
