/*
 * Turns pictures into a video file in three stages: check the options, draw up a plan, then write
 * the frames. The plan fixes the order, holds, effects and transition times before anything is
 * drawn, and the encoder's frame total, the fade and the progress line are all worked out from it,
 * so writeSlideshow has to add exactly the frames planned. Output goes to a temporary file that is
 * committed only after the last check for a signal. A caught signal travels up as Interrupted and
 * ends the process once the file and the guard are gone.
 */
#include "tools/segue/slideshow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "tools/segue/audio_track.h"
#include "tools/segue/colour.h"
#include "tools/segue/effects.h"
#include "tools/segue/errors.h"
#include "tools/segue/interrupt_guard.h"
#include "tools/segue/output_file.h"
#include "tools/segue/picture.h"
#include "tools/segue/picture_list.h"
#include "tools/segue/preview.h"
#include "tools/segue/progress_line.h"
#include "tools/segue/resample.h"
#include "tools/segue/surface_io.h"
#include "tools/segue/video_writer.h"

namespace segue {

namespace {

// ---- Checks -----------------------------------------------------------------------

std::vector<std::string> splitList(const std::string& text) {
    // getline yields nothing after a final comma: "a,b," gives two items, while "a,,b" gives three
    // with an empty one in the middle. slideshowEffects makes up for the lost last item.
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

// The effects that may come: all of them for cycle and random, else those named.
std::vector<std::string> effectsThatMayCome(const std::string& choice) {
    if (choice == "cycle" || choice == "random") return effectNames();
    return splitList(choice);
}

// A setting none of the chosen effects reads is a mistake, refused as preview and
// render refuse it; cycle and random may bring every effect.
void checkSettingsApply(const SlideshowOptions& options) {
    const std::string& effect = options.effect;
    if (effect != "random" && !options.shuffle && options.seed) {
        throw UsageError("--seed: only --effect random and --shuffle draw from a seed (the effect is " + effect + ")");
    }
    // Zero transitions choose nothing, yet a listed name that is unknown still throws, so
    // effectNamed below is given known names only.
    slideshowEffects(effect, 0, 0);  // the names checked
    const std::vector<std::string> coming = effectsThatMayCome(effect);
    for (const auto& [name, text] : options.transition.parameters.named) {
        const ParameterSetting& setting = *settingNamed(name);
        // One reader among the chosen effects is enough: with "a,b" a setting that only b reads is
        // accepted.
        const bool taken = std::any_of(coming.begin(), coming.end(),
                                       [&setting](const std::string& e) { return effectTakes(effectNamed(e), setting); });
        if (!taken) {
            throw UsageError(setting.option + ": " + effect + " takes no such setting (only " + readersOf(setting) +
                             " take it)");
        }
    }
}

// A slideshow's times are short: every setting in ms is held to kMaxSlideshowDurationMs.
void checkDurations(const ParameterOptions& parameters) {
    for (const auto& [name, text] : parameters.named) {
        const ParameterSetting& setting = *settingNamed(name);
        // The unit is not stored with the setting. It is looked up through the first effect that
        // reads it, by matching the setting's first member against that effect's parameters;
        // anything not in ms is passed over.
        const segue_effect reader = setting.readers.front();
        const segue_effect_info& info = *segue_effect_describe(reader);
        for (size_t p = 0; p < info.parameter_count; ++p) {
            if (setting.members.front() != info.parameters[p].name || std::string(info.parameters[p].unit) != "ms") continue;
            // Text that does not start with a number reads as 0, and one too large to hold reads
            // as the largest value, so both fall outside the range and are refused.
            const uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
            if (value < 1 || value > kMaxSlideshowDurationMs) {
                throw UsageError(setting.option + " " + text + ": must be from 1 to " +
                                 std::to_string(kMaxSlideshowDurationMs) + " ms");
            }
        }
    }
}

// Runs before the picture arguments are expanded or the audio track is opened, so a mistake in the
// options is reported without waiting on either.
void checkOptions(const SlideshowOptions& options) {
    if (options.pictures.empty()) throw UsageError("no pictures given");
    if (options.outPath.empty()) throw UsageError("--out is required");
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.fps < 1 || options.fps > kMaxSlideshowFps) {
        throw UsageError("--fps " + std::to_string(options.fps) + ": must be from 1 to " + std::to_string(kMaxSlideshowFps));
    }
    // NaN would slip through both comparisons, as each is false for it, hence the separate test
    // for a finite number.
    if (!std::isfinite(options.holdSeconds) || options.holdSeconds < 0 || options.holdSeconds > kMaxHoldSeconds) {
        throw UsageError("--hold " + std::to_string(options.holdSeconds) + ": must be from 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) + " seconds");
    }
    if (options.quality && (*options.quality < 0 || *options.quality > 100)) {
        throw UsageError("--quality " + std::to_string(*options.quality) + ": must be from 0 to 100");
    }
    if (options.fit != "cover" && options.fit != "contain") {
        throw UsageError("--fit " + options.fit + ": must be cover (fill the frame) or contain (the whole picture)");
    }
    // The results of these two calls are dropped here; loadFrame and writeSlideshow look the same
    // values up again.
    parseColour(options.background);
    encoderPresetNamed(options.preset);
    checkSettingsApply(options);
    checkDurations(options.transition.parameters);
    // The ranges are the library's, checked before any work whichever effects come.
    checkSettingRanges(options.transition.parameters, options.width, options.height);
    checkEasing(options.transition.easing);
    const VideoFormat format = videoFormatFor(options.outPath);
    if (needsEvenSides(format) && (options.width % 2 != 0 || options.height % 2 != 0)) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": .mp4, .mov, .mkv and .webm frames need an even width and height");
    }
    if (!options.audioPath.empty() && !takesAudio(format)) {
        throw UsageError("--audio: " + options.outPath + " is an animated WebP, which carries no sound");
    }
    if (options.holdAuto && options.audioPath.empty()) {
        throw UsageError("--hold auto: needs --audio, whose length the holds are made to fill");
    }
}

// Every picture's kind, header and length, before the first frame is drawn: a picture
// that is missing, not a picture or cut short is named at once. One that fails only
// when its pixels are decoded is named when its turn comes.
void checkPictures(const std::vector<std::string>& pictures) {
    for (const std::string& path : pictures) checkPicture(path);
}

// ---- Drawing ----------------------------------------------------------------------

// What the slideshow is made of: the pictures in the order shown, the frames each is
// held for, and each transition's effect and frame times in milliseconds (0, 1000/fps,
// ... below its duration).
struct SlideshowPlan {
    // The lists run in step: one hold per picture, and one effect and one list of times per gap
    // between pictures. Three pictures have three holds and two transitions, and entry i of
    // effects leads from picture i to picture i + 1.
    std::vector<std::string> pictures;
    std::vector<uint32_t> holdFrames;
    std::vector<std::string> effects;
    std::vector<std::vector<uint32_t>> transitionTimes;

    uint64_t transitionFrames() const {
        uint64_t frames = 0;
        for (const std::vector<uint32_t>& times : transitionTimes) frames += times.size();
        return frames;
    }
    uint64_t totalFrames() const {
        uint64_t frames = transitionFrames();
        for (const uint32_t hold : holdFrames) frames += hold;
        return frames;
    }
};

// With --hold auto the holds share out what the transitions leave of the track's
// length, to the frame: the first pictures take one frame more where it does not divide.
std::vector<uint32_t> autoHolds(const SlideshowOptions& options, double audioSeconds, size_t pictures,
                                uint64_t transitionFrames) {
    // A 10 s track at 30 fps has 300 frames. With four pictures and three transitions of 30
    // frames, 210 are left: 52 for each picture and 2 over, so the holds are 53, 53, 52 and 52.
    const auto trackFrames = static_cast<int64_t>(std::llround(audioSeconds * options.fps));
    // Signed, so transitions longer than the track give a negative number that the next test
    // refuses, where an unsigned one would wrap round to a huge count.
    const int64_t left = trackFrames - static_cast<int64_t>(transitionFrames);
    if (left < static_cast<int64_t>(pictures)) {
        char text[160];
        std::snprintf(text, sizeof text, "--hold auto: the track lasts %.2f s, too short for %zu pictures and %.2f s of transitions",
                      audioSeconds, pictures, static_cast<double>(transitionFrames) / options.fps);
        throw UsageError(text);
    }
    const auto count = static_cast<int64_t>(pictures);
    std::vector<uint32_t> holds(pictures, static_cast<uint32_t>(left / count));
    for (int64_t i = 0; i < left % count; ++i) ++holds[static_cast<size_t>(i)];
    return holds;
}

SlideshowPlan planSlideshow(const SlideshowOptions& options, std::vector<std::string> pictures, double audioSeconds) {
    SlideshowPlan plan;
    const uint32_t seed = options.seed.value_or(kDefaultSeed);
    // The one seed serves both the shuffle and the random effects, so a seed repeats the whole
    // slideshow.
    plan.pictures = options.shuffle ? shuffledPictures(std::move(pictures), seed) : std::move(pictures);
    // Needs at least one picture, or the subtraction would wrap; expandPictures throws on an empty
    // result.
    plan.effects = slideshowEffects(options.effect, plan.pictures.size() - 1, seed);
    for (const std::string& effect : plan.effects) {
        // Built only to learn its duration, then dropped. writeSlideshow builds it again from the
        // same arguments when its turn comes.
        const SlideshowTransition transition(effect, options.width, options.height, options.bitsPerPixel,
                                             options.transition);
        plan.transitionTimes.push_back(animationTimes(transition.durationMs(), options.fps));
    }
    // Comes after the loop because automatic holds need the transitions' frame total. A fixed hold
    // is rounded to whole frames: 2 s at 30 fps is 60, and 0.01 s is none.
    plan.holdFrames = options.holdAuto
                          ? autoHolds(options, audioSeconds, plan.pictures.size(), plan.transitionFrames())
                          : std::vector<uint32_t>(plan.pictures.size(),
                                                  static_cast<uint32_t>(std::lround(options.holdSeconds * options.fps)));
    return plan;
}

MemorySurface loadFrame(const std::string& path, const SlideshowOptions& options) {
    // Size and depth come from the options, the same values each SlideshowTransition is built
    // with, so any two frames can be handed to one.
    MemorySurface frame(options.width, options.height, options.bitsPerPixel);
    const Colour background = parseColour(options.background);
    const Picture picture = readPicture(path, background);
    pictureIntoSurface(options.fit == "contain" ? containPicture(picture, options.width, options.height, background)
                                                : coverPicture(picture, options.width, options.height),
                       frame);
    return frame;
}

std::string clockText(double seconds) {
    // Rounds to the nearest second before splitting, so 59.6 becomes 60 and prints as 1:00, never
    // as 0:60.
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
        // The final frame gets past the time limit, so the line ends on the full count.
        if (framesDone < frames_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        // Assumes the remaining frames take as long on average as those done: 30 of 120 frames in
        // 10 s leaves 10 * 90 / 30 = 30 s. Before the first frame there is no average, and 0
        // avoids a division by zero.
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

// The plan on one line: the file, the pictures, the length, the frames and, when drawn
// from a seed, the effects chosen.
std::string planLine(const SlideshowOptions& options, const SlideshowPlan& plan) {
    const uint64_t frames = plan.totalFrames();
    char length[64];
    // The length is worked out from the planned frames and not from the hold option, so rounding
    // is included: 450 frames at 30 fps print as 15.00 s.
    std::snprintf(length, sizeof length, "%.2f s", static_cast<double>(frames) / options.fps);
    std::string line = options.outPath + ": " + std::to_string(plan.pictures.size()) + " pictures, " + length + ", " +
                       std::to_string(frames) + " frames at " + std::to_string(options.fps) + " fps";
    if (options.effect == "random" && !plan.effects.empty()) {
        line += "; effects";
        for (size_t i = 0; i < plan.effects.size(); ++i) line += (i == 0 ? " " : ", ") + plan.effects[i];
    }
    return line;
}

// The fade at the end: the last second, or the last hold when that is shorter (the
// last second when there is no hold at all).
double fadeSeconds(const SlideshowOptions& options, const SlideshowPlan& plan) {
    // A last hold of 15 frames at 30 fps gives a fade of 0.5 s, and one of 90 frames is capped at
    // 1 s.
    const double lastHold = static_cast<double>(plan.holdFrames.back()) / options.fps;
    return lastHold > 0 ? std::min(1.0, lastHold) : 1.0;
}

void writeSlideshow(const SlideshowOptions& options, const SlideshowPlan& plan, const std::string& path) {
    VideoSettings settings;
    // The format is taken from the name the user gave, because path here is the temporary file's.
    settings.format = videoFormatFor(options.outPath);
    settings.width = options.width;
    settings.height = options.height;
    settings.bitsPerPixel = options.bitsPerPixel;
    settings.fps = options.fps;
    settings.quality = options.quality;
    settings.preset = encoderPresetNamed(options.preset);
    settings.audioPath = options.audioPath;
    settings.frames = plan.totalFrames();
    settings.fadeSeconds = fadeSeconds(options, plan);
    VideoWriter writer(path, settings);
    SlideshowProgress progress(options.quiet, plan.pictures.size(), plan.totalFrames());
    uint64_t framesDone = 0;

    // At most two pictures are in memory at once: the one shown and the one coming.
    auto hold = [&](const MemorySurface& picture, size_t index) {
        // A hold of zero frames adds nothing, so that picture is seen only through its
        // transitions. The signal check on each pass lets a long hold be broken off between
        // frames.
        for (uint32_t frame = 0; frame < plan.holdFrames[index]; ++frame) {
            InterruptGuard::throwIfCaught();
            // Only the first frame hands over pixels. The rest repeat the frame last added, so
            // nothing else may be added to the writer in between.
            frame == 0 ? writer.addFrame(picture) : writer.repeatFrame();
            progress.framesDone(index + 1, ++framesDone);
        }
    };
    MemorySurface shown = loadFrame(plan.pictures[0], options);
    hold(shown, 0);
    // Written as i + 1 < size, so a single picture skips the loop and its hold is the whole show.
    for (size_t i = 0; i + 1 < plan.pictures.size(); ++i) {
        InterruptGuard::throwIfCaught();
        MemorySurface coming = loadFrame(plan.pictures[i + 1], options);
        SlideshowTransition transition(plan.effects[i], options.width, options.height, options.bitsPerPixel,
                                       options.transition);
        transition.start(shown, coming);
        for (const uint32_t elapsedMs : plan.transitionTimes[i]) {
            InterruptGuard::throwIfCaught();
            writer.addFrame(transition.drawFrame(elapsedMs));
            // Frames of a transition are counted under the outgoing picture; the number moves on
            // when the next hold begins.
            progress.framesDone(i + 1, ++framesDone);
        }
        // Only after the last drawFrame, since the transition was started on both surfaces. The
        // move hands the pixels on without loading the picture again.
        shown = std::move(coming);
        hold(shown, i + 1);
    }
    // Catches a signal that came during the last frame, before the work of finishing the file
    // begins.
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
        // Each draw stands alone, so the same effect may come twice in a row.
        for (size_t i = 0; i < transitions; ++i) chosen.push_back(names[engine() % names.size()]);
    } else {
        std::vector<std::string> listed = splitList(choice);
        // Puts back the empty last name that splitList drops, so a trailing comma is refused like
        // any other empty name. The empty test comes first because back() may not be called on an
        // empty string, and it also keeps the modulus below from being zero.
        if (listed.empty() || choice.back() == ',') listed.push_back("");
        // Checks the whole list even when there are fewer transitions than names, or none, which
        // checkSettingsApply relies on.
        for (const std::string& name : listed) {
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            std::string list;
            for (const std::string& known : names) list += known + ", ";
            throw UsageError("--effect " + choice + ": " + (name.empty() ? "an empty name" : name) +
                             " is none of " + list + "cycle or random");
        }
        // The list starts over when it runs out: "a,b" over three transitions gives a, b, a.
        for (size_t i = 0; i < transitions; ++i) chosen.push_back(listed[i % listed.size()]);
    }
    return chosen;
}

void runSlideshow(const SlideshowOptions& options) {
    checkOptions(options);
    std::vector<std::string> pictures = expandPictures(options.pictures);
    double audioSeconds = 0;
    if (!options.audioPath.empty()) {
        // Opened here only for its length, which automatic holds share out; the writer is given
        // the path and not this object.
        AudioTrack track(options.audioPath);
        audioSeconds = track.durationSeconds();
        // Written as a negation so that NaN is refused along with zero and negative lengths.
        if (!(audioSeconds > 0)) throw UsageError("--audio " + options.audioPath + ": the track is empty");
    }
    const SlideshowPlan plan = planSlideshow(options, std::move(pictures), audioSeconds);
    // One picture has no transitions, so a hold that rounds to no frames leaves nothing to encode.
    if (plan.totalFrames() == 0) throw UsageError("--hold 0 with one picture: the slideshow would have no frames");
    // Done ahead of the dry-run return, so a dry run reports bad pictures too.
    checkPictures(plan.pictures);
    if (options.dryRun || !options.quiet) {
        std::printf("%s\n", planLine(options, plan).c_str());
        // Flushed so the plan can be read while the encoding runs, even when the output goes to a
        // pipe.
        std::fflush(stdout);
    }
    if (options.dryRun) return;
    // Carried out of the block below so that the process ends only after the block's objects have
    // been destroyed.
    int signal = 0;
    {
        InterruptGuard interrupts;
        // Declared after the guard and so destroyed before it: the temporary file is cleaned up
        // while signals are still being caught.
        TemporaryFile output(options.outPath, "--out " + options.outPath);
        try {
            writeSlideshow(options, plan, output.path());
            // A signal while the file was being finished still means: leave nothing.
            InterruptGuard::throwIfCaught();
            // The point of no return: an exception before this leaves no output file, as the
            // destructor then finds the file uncommitted. Errors other than Interrupted are not
            // caught here and go on to the caller.
            output.commit();
            std::printf("%s\n", options.outPath.c_str());
        } catch (const Interrupted& interrupted) {
            signal = interrupted.signal;
        }
    }
    if (signal != 0) {
        // The temporary file is gone; end as the signal would have ended us.
        endBySignal(signal);
    }
}

}  // namespace segue
