#include "tools/segue/slideshow.h"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <random>
#include <vector>

#include "tools/segue/effects.h"
#include "tools/segue/errors.h"
#include "tools/segue/output_file.h"
#include "tools/segue/picture.h"
#include "tools/segue/preview.h"
#include "tools/segue/progress_line.h"
#include "tools/segue/resample.h"
#include "tools/segue/surface_io.h"
#include "tools/segue/video_writer.h"

namespace segue {

namespace {


// ---- Interruption -----------------------------------------------------------------

volatile std::sig_atomic_t caughtSignal = 0;

extern "C" void noteSignal(int signal) { caughtSignal = signal; }

struct Interrupted {
    int signal;
};

// While alive, SIGINT, SIGTERM and SIGHUP only set a flag, which the frame loop checks between
// frames, so that the temporary file is removed before the process ends. A signal ignored
// when segue started stays ignored: under nohup the terminal closing does not end the run.
class InterruptGuard {
public:
    InterruptGuard() {
        caughtSignal = 0;
        struct sigaction action = {};
        action.sa_handler = noteSignal;
        sigemptyset(&action.sa_mask);
        for (size_t i = 0; i < kSignals.size(); ++i) {
            sigaction(kSignals[i], nullptr, &previous_[i]);
            caught_[i] = previous_[i].sa_handler != SIG_IGN;
            if (caught_[i]) sigaction(kSignals[i], &action, nullptr);
        }
    }
    ~InterruptGuard() {
        for (size_t i = 0; i < kSignals.size(); ++i)
            if (caught_[i]) sigaction(kSignals[i], &previous_[i], nullptr);
    }
    InterruptGuard(const InterruptGuard&) = delete;
    InterruptGuard& operator=(const InterruptGuard&) = delete;

    static void throwIfCaught() {
        if (caughtSignal != 0) throw Interrupted{caughtSignal};
    }

private:
    // Ctrl-C, a polite kill, and the terminal going away.
    static constexpr std::array<int, 3> kSignals = {SIGINT, SIGTERM, SIGHUP};
    std::array<struct sigaction, 3> previous_ = {};
    std::array<bool, 3> caught_ = {};
};

// ---- Checks -----------------------------------------------------------------------

// A setting no transition of the chosen effect reads is a mistake, refused as preview
// and render refuse it; cycle and random may bring every effect.
void checkSettingsApply(const SlideshowOptions& options) {
    const std::string& effect = options.effect;
    const bool any = effect == "cycle" || effect == "random";
    const TransitionSettings& t = options.transition;
    if (effect != "random" && options.seed) {
        throw UsageError("--seed: only --effect random draws from a seed (the effect is " + effect + ")");
    }
    if (any) return;
    effectNamed(effect);
    const auto refuse = [&effect](const std::string& option, const std::string& whose) {
        throw UsageError(option + ": " + effect + " takes no such setting (" + whose + ")");
    };
    if (t.durationMs && effect == "ripple") refuse("--duration", "the ripple always lasts 4000 ms");
    if (t.distancePercent && effect != "flip_black" && effect != "flip_white") refuse("--distance", "it is the flips'");
    if (t.slopePercent && effect != "split") refuse("--slope", "it is the split's");
    if (options.keepExpandingGiven && effect != "ripple") refuse("--[no-]keep-expanding", "it is the ripple's");
}

void checkOptions(const SlideshowOptions& options) {
    if (options.pictures.empty()) throw UsageError("no pictures given");
    if (options.outPath.empty()) throw UsageError("--out is required");
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.fps < 1 || options.fps > kMaxSlideshowFps) {
        throw UsageError("--fps " + std::to_string(options.fps) + ": must be from 1 to " + std::to_string(kMaxSlideshowFps));
    }
    if (!std::isfinite(options.holdSeconds) || options.holdSeconds < 0 || options.holdSeconds > kMaxHoldSeconds) {
        throw UsageError("--hold " + std::to_string(options.holdSeconds) + ": must be from 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) + " seconds");
    }
    if (options.quality && (*options.quality < 0 || *options.quality > 100)) {
        throw UsageError("--quality " + std::to_string(*options.quality) + ": must be from 0 to 100");
    }
    checkSettingsApply(options);
    const TransitionSettings& t = options.transition;
    if (t.durationMs && (*t.durationMs < 1 || *t.durationMs > kMaxSlideshowDurationMs)) {
        throw UsageError("--duration " + std::to_string(*t.durationMs) + ": must be from 1 to " +
                         std::to_string(kMaxSlideshowDurationMs) + " ms");
    }
    // The ranges are the library's, checked before any work whichever effects come: the
    // slope is the split's, the distance the flips'.
    ParameterOptions slope;
    slope.slope = t.slopePercent;
    resolveParams(SEGUE_EFFECT_SPLIT, options.width, options.height, slope);
    ParameterOptions distance;
    distance.distance = t.distancePercent;
    resolveParams(SEGUE_EFFECT_FLIP_BLACK, options.width, options.height, distance);
    const VideoFormat format = videoFormatFor(options.outPath);
    if (needsEvenSides(format) && (options.width % 2 != 0 || options.height % 2 != 0)) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": .mp4 and .webm frames need an even width and height");
    }
}

// Every picture's kind, header and length, before the first frame is drawn: a picture
// that is missing, not a picture or cut short is named at once. One that fails only
// when its pixels are decoded is named when its turn comes.
void checkPictures(const std::vector<std::string>& pictures) {
    for (const std::string& path : pictures) checkPicture(path);
}

// ---- Drawing ----------------------------------------------------------------------

// What the slideshow is made of: the frames each picture is held for and each
// transition's frame times in milliseconds (0, 1000/fps, ... below its duration).
struct SlideshowPlan {
    uint32_t holdFrames = 0;
    std::vector<std::string> effects;
    std::vector<std::vector<uint32_t>> transitionTimes;

    uint64_t totalFrames() const {
        uint64_t frames = uint64_t{holdFrames} * (transitionTimes.size() + 1);
        for (const std::vector<uint32_t>& times : transitionTimes) frames += times.size();
        return frames;
    }
};

SlideshowPlan planSlideshow(const SlideshowOptions& options) {
    SlideshowPlan plan;
    plan.holdFrames = static_cast<uint32_t>(std::lround(options.holdSeconds * options.fps));
    plan.effects = slideshowEffects(options.effect, options.pictures.size() - 1, options.seed.value_or(kDefaultSeed));
    for (const std::string& effect : plan.effects) {
        const SlideshowTransition transition(effect, options.width, options.height, options.bitsPerPixel,
                                             options.transition);
        plan.transitionTimes.push_back(animationTimes(transition.durationMs(), options.fps));
    }
    return plan;
}

MemorySurface loadFrame(const std::string& path, const SlideshowOptions& options) {
    MemorySurface frame(options.width, options.height, options.bitsPerPixel);
    pictureIntoSurface(coverPicture(readPicture(path), options.width, options.height), frame);
    return frame;
}

std::string clockText(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Pictures and frames done of all, elapsed and remaining time, at most ten times a second.
class SlideshowProgress {
public:
    SlideshowProgress(bool quiet, size_t pictures, uint64_t frames)
        : line_(!quiet), pictures_(pictures), frames_(frames), start_(std::chrono::steady_clock::now()) {}

    void framesDone(size_t picture, uint64_t framesDone) {
        if (!line_.live()) return;
        const auto now = std::chrono::steady_clock::now();
        if (framesDone < frames_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double remaining = framesDone == 0 ? 0 : elapsed * static_cast<double>(frames_ - framesDone) /
                                                           static_cast<double>(framesDone);
        line_.update("segue slideshow: picture " + std::to_string(picture) + "/" + std::to_string(pictures_) +
                     ", frame " + std::to_string(framesDone) + "/" + std::to_string(frames_) + ", " +
                     clockText(elapsed) + " elapsed, " + clockText(remaining) + " left");
    }

private:
    ProgressLine line_;
    size_t pictures_;
    uint64_t frames_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};

void writeSlideshow(const SlideshowOptions& options, const SlideshowPlan& plan, const std::string& path) {
    VideoSettings settings;
    settings.format = videoFormatFor(options.outPath);
    settings.width = options.width;
    settings.height = options.height;
    settings.bitsPerPixel = options.bitsPerPixel;
    settings.fps = options.fps;
    settings.quality = options.quality.value_or(kDefaultQuality);
    VideoWriter writer(path, settings);
    SlideshowProgress progress(options.quiet, options.pictures.size(), plan.totalFrames());
    uint64_t framesDone = 0;

    // At most two pictures are in memory at once: the one shown and the one coming.
    auto hold = [&](const MemorySurface& picture, size_t pictureNumber) {
        for (uint32_t frame = 0; frame < plan.holdFrames; ++frame) {
            InterruptGuard::throwIfCaught();
            frame == 0 ? writer.addFrame(picture) : writer.repeatFrame();
            progress.framesDone(pictureNumber, ++framesDone);
        }
    };
    MemorySurface shown = loadFrame(options.pictures[0], options);
    hold(shown, 1);
    for (size_t i = 0; i + 1 < options.pictures.size(); ++i) {
        InterruptGuard::throwIfCaught();
        MemorySurface coming = loadFrame(options.pictures[i + 1], options);
        SlideshowTransition transition(plan.effects[i], options.width, options.height, options.bitsPerPixel,
                                       options.transition);
        transition.start(shown, coming);
        for (const uint32_t elapsedMs : plan.transitionTimes[i]) {
            InterruptGuard::throwIfCaught();
            writer.addFrame(transition.drawFrame(elapsedMs));
            progress.framesDone(i + 1, ++framesDone);
        }
        shown = std::move(coming);
        hold(shown, i + 2);
    }
    InterruptGuard::throwIfCaught();
    writer.finish();
}

}  // namespace

std::vector<std::string> slideshowEffects(const std::string& choice, size_t transitions, uint32_t seed) {
    const std::vector<std::string> names = effectNames();
    std::vector<std::string> chosen;
    if (choice == "cycle") {
        for (size_t i = 0; i < transitions; ++i) chosen.push_back(names[i % names.size()]);
    } else if (choice == "random") {
        // The engine's raw output, not a distribution, so a seed picks the same effects
        // with every standard library.
        std::mt19937 engine(seed);
        for (size_t i = 0; i < transitions; ++i) chosen.push_back(names[engine() % names.size()]);
    } else if (std::find(names.begin(), names.end(), choice) != names.end()) {
        chosen.assign(transitions, choice);
    } else {
        std::string list;
        for (const std::string& name : names) list += name + ", ";
        throw UsageError("--effect " + choice + ": must be one of " + list + "cycle or random");
    }
    return chosen;
}

void runSlideshow(const SlideshowOptions& options) {
    checkOptions(options);
    const SlideshowPlan plan = planSlideshow(options);
    if (plan.totalFrames() == 0) throw UsageError("--hold 0 with one picture: the slideshow would have no frames");
    checkPictures(options.pictures);
    int signal = 0;
    {
        InterruptGuard interrupts;
        TemporaryFile output(options.outPath, "--out " + options.outPath);
        try {
            writeSlideshow(options, plan, output.path());
            // A signal while the file was being finished still means: leave nothing.
            InterruptGuard::throwIfCaught();
            output.commit();
            std::printf("%s\n", options.outPath.c_str());
        } catch (const Interrupted& interrupted) {
            signal = interrupted.signal;
        }
    }
    if (signal != 0) {
        // The temporary file is gone; end as the signal would have ended us.
        std::signal(signal, SIG_DFL);
        std::raise(signal);
    }
}

}  // namespace segue
