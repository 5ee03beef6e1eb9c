#include "tools/segue/slideshow/slideshow.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <random>
#include <sstream>
#include <vector>

#include "tools/segue/media/audio_track.h"
#include "tools/segue/media/clip.h"
#include "tools/segue/slideshow/clip_sound.h"
#include "tools/segue/media/colour.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/media/ffmpeg_log.h"
#include "tools/segue/base/interrupt_guard.h"
#include "tools/segue/base/output_file.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/slideshow/item_list.h"
#include "tools/segue/slideshow/slideshow_items.h"
#include "tools/segue/effects/animation_times.h"
#include "tools/segue/base/progress_line.h"
#include "tools/segue/media/resample.h"
#include "tools/segue/media/surface_io.h"
#include "tools/segue/media/video_writer.h"

namespace segue {

namespace {

// ---- Checks -----------------------------------------------------------------------

std::vector<std::string> splitList(const std::string& text) {
    std::vector<std::string> items;
    std::string item;
    std::istringstream in(text);
    while (std::getline(in, item, ',')) items.push_back(item);
    return items;
}

// "1 picture", "2 pictures".
std::string counted(uint64_t count, const std::string& noun) {
    return std::to_string(count) + " " + noun + (count == 1 ? "" : "s");
}

// "only split takes it", "only flip_black and flip_white take it".
std::string onlyItsReaders(const ParameterSetting& setting) {
    return "only " + readersOf(setting) + (setting.readers.size() == 1 ? " takes it" : " take it");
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
    slideshowEffects(effect, 0, 0);  // the names checked
    const std::vector<std::string> coming = effectsThatMayCome(effect);
    for (const auto& [name, text] : options.transition.parameters.named) {
        const ParameterSetting& setting = *settingNamed(name);
        const bool taken = std::any_of(coming.begin(), coming.end(), [&setting](const std::string& e) {
            return effectTakes(effectNamed(e), setting);
        });
        if (!taken) {
            throw UsageError(setting.option + ": " + effect + " takes no such setting (" + onlyItsReaders(setting) +
                             ")");
        }
    }
}

// A slideshow's times are short: every setting in ms is held to kMaxSlideshowDurationMs.
void checkDurations(const ParameterOptions& parameters) {
    for (const auto& [name, text] : parameters.named) {
        const ParameterSetting& setting = *settingNamed(name);
        const segue_effect reader = setting.readers.front();
        const segue_effect_info& info = *segue_effect_describe(reader);
        for (size_t p = 0; p < info.parameter_count; ++p) {
            if (setting.members.front() != info.parameters[p].name || std::string(info.parameters[p].unit) != "ms")
                continue;
            const uint64_t value = std::strtoull(text.c_str(), nullptr, 10);
            if (value < 1 || value > kMaxSlideshowDurationMs) {
                throw UsageError(setting.option + " " + text + ": must be from 1 to " +
                                 std::to_string(kMaxSlideshowDurationMs) + " ms");
            }
        }
    }
}

void checkOptions(const SlideshowOptions& options) {
    if (options.pictures.empty()) throw UsageError("no pictures given");
    if (options.outPath.empty()) throw UsageError("--out is required");
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.fps && (*options.fps < 1 || *options.fps > kMaxSlideshowFps)) {
        throw UsageError("--fps " + std::to_string(*options.fps) + ": must be from 1 to " +
                         std::to_string(kMaxSlideshowFps));
    }
    if (!std::isfinite(options.holdSeconds) || options.holdSeconds < 0 || options.holdSeconds > kMaxHoldSeconds) {
        throw UsageError("--hold " + std::to_string(options.holdSeconds) + ": must be from 0 to " +
                         std::to_string(static_cast<int>(kMaxHoldSeconds)) + " seconds");
    }
    if (options.quality && (*options.quality < 0 || *options.quality > 100)) {
        throw UsageError("--quality " + std::to_string(*options.quality) + ": must be from 0 to 100");
    }
    if (options.fit != "cover" && options.fit != "contain") {
        throw UsageError("--fit " + options.fit + ": must be cover (fill the frame) or contain (the whole picture)");
    }
    parseColour(options.background);
    encoderPresetNamed(options.preset);
    checkSettingsApply(options);
    checkDurations(options.transition.parameters);
    // The ranges are the library's, checked before any work whichever effects come.
    checkSettingRanges(options.transition.parameters, options.width, options.height);
    checkEasing(options.transition.easing);
    const VideoFormat format = videoFormatFor(options.outPath);
    checkWritable(options.outPath, "--out " + options.outPath);
    if (needsEvenSides(format) && (options.width % 2 != 0 || options.height % 2 != 0)) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": .mp4, .mov, .mkv and .webm frames need an even width and height");
    }
    if (!options.audioPath.empty() && !takesAudio(format)) {
        throw UsageError("--audio: " + options.outPath + " is an animated WebP, which carries no sound");
    }
    if (options.lossless && format != VideoFormat::Mkv) {
        throw UsageError("--lossless: only .mkv is written losslessly (FFV1), not " + options.outPath);
    }
    if (options.lossless && options.quality) throw UsageError("--quality: a --lossless video has no quality to choose");
    if (options.mute && !options.audioPath.empty()) {
        throw UsageError("--mute and --audio: one writes no sound, the other a soundtrack; give one of them");
    }
    if (options.holdAuto && options.audioPath.empty()) {
        throw UsageError("--hold auto: needs --audio, whose length the holds are made to fill");
    }
}

// ---- Planning ---------------------------------------------------------------------

size_t clipCount(const std::vector<SlideshowItem>& items) {
    return static_cast<size_t>(
        std::count_if(items.begin(), items.end(), [](const SlideshowItem& item) { return item.clip.has_value(); }));
}

// The frame rate asked for, or the first clip's rounded to a whole number (the first
// that says its rate), or the default without clips.
uint32_t framesPerSecond(const SlideshowOptions& options, const std::vector<SlideshowItem>& items) {
    if (options.fps) return *options.fps;
    for (const SlideshowItem& item : items) {
        if (!item.clip || !(item.clip->frameRate > 0)) continue;
        const auto rate = std::lround(item.clip->frameRate);
        return static_cast<uint32_t>(std::clamp<long>(rate, 1, kMaxSlideshowFps));
    }
    return kDefaultSlideshowFps;
}

// What the slideshow is made of: the items in the order shown, the frame rate, the
// frames each item is shown on its own between its transitions (a picture's hold, what a
// clip plays outside them), and each transition's effect and frame times in
// milliseconds (0, 1000/fps, ... below its duration).
struct SlideshowPlan {
    std::vector<SlideshowItem> items;
    uint32_t fps = kDefaultSlideshowFps;
    std::vector<uint64_t> soloFrames;
    std::vector<std::string> effects;
    std::vector<TransitionSettings> transitionSettings;  // each transition's, the list's choices in
    std::vector<std::vector<uint32_t>> transitionTimes;

    uint64_t transitionFrames() const {
        uint64_t frames = 0;
        for (const std::vector<uint32_t>& times : transitionTimes) frames += times.size();
        return frames;
    }
    uint64_t totalFrames() const {
        uint64_t frames = transitionFrames();
        for (const uint64_t solo : soloFrames) frames += solo;
        return frames;
    }
    // The frames of the transitions at the item's two ends.
    uint64_t endFrames(size_t item) const {
        return (item > 0 ? transitionTimes[item - 1].size() : 0) +
               (item < transitionTimes.size() ? transitionTimes[item].size() : 0);
    }
};

// A clip's length in frames of the slideshow.
uint64_t clipFrames(const ClipInfo& clip, uint32_t fps) {
    return static_cast<uint64_t>(std::max<int64_t>(1, std::llround(clip.durationSeconds * fps)));
}

std::string secondsText(double seconds) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", seconds);
    return text;
}

// A clip plays whole: what its transitions leave of it is shown on its own. One
// shorter than its transitions is refused.
uint64_t clipSoloFrames(const SlideshowPlan& plan, size_t item) {
    const uint64_t length = clipFrames(*plan.items[item].clip, plan.fps);
    const uint64_t ends = plan.endFrames(item);
    if (length < ends) {
        throw UsageError(plan.items[item].path + ": the clip lasts " +
                         secondsText(static_cast<double>(length) / plan.fps) +
                         ", shorter than the transitions at its two ends (" +
                         secondsText(static_cast<double>(ends) / plan.fps) + ")");
    }
    return length - ends;
}

// With --hold auto the pictures' holds share out what the clips and the transitions
// leave of the track's length, to the frame: the first pictures take one frame more
// where it does not divide.
void shareAutoHolds(SlideshowPlan& plan, double audioSeconds) {
    const auto shares = [](const SlideshowItem& item) { return !item.clip && !item.holdSeconds; };
    const auto pictures = static_cast<size_t>(std::count_if(plan.items.begin(), plan.items.end(), shares));
    if (pictures == 0) {
        throw UsageError(
            "--hold auto: no pictures to share the track's length among (clips keep their own, and so "
            "do pictures with hold=)");
    }
    const auto trackFrames = static_cast<int64_t>(std::llround(audioSeconds * plan.fps));
    const auto taken = static_cast<int64_t>(plan.totalFrames());
    const int64_t left = trackFrames - taken;
    if (left < static_cast<int64_t>(pictures)) {
        char text[200];
        std::snprintf(text, sizeof text, "--hold auto: the track lasts %.2f s, too short for %s and %.2f s of %s",
                      audioSeconds, counted(pictures, "picture").c_str(), static_cast<double>(taken) / plan.fps,
                      pictures == plan.items.size() ? "transitions" : "the other items and the transitions");
        throw UsageError(text);
    }
    const auto count = static_cast<int64_t>(pictures);
    int64_t picture = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        if (!shares(plan.items[i])) continue;
        plan.soloFrames[i] = static_cast<uint64_t>(left / count + (picture < left % count ? 1 : 0));
        ++picture;
    }
}

// The settings of transition `index`: the command's, with what the line of the item
// before it chose in their place. A setting the transition's effect does not read, or
// a value out of its range, is refused naming the line.
TransitionSettings transitionSettingsFor(const SlideshowOptions& options, const SlideshowItem& before,
                                         const std::string& effect) {
    TransitionSettings settings = options.transition;
    if (before.next.easing) settings.easing = *before.next.easing;
    const segue_effect chosen = effectNamed(effect);
    for (const auto& [name, value] : before.next.named) {
        const std::string where = before.line + ": " + before.next.written.at(name) + ": ";
        const ParameterSetting& setting = *settingNamed(name);
        if (!effectTakes(chosen, setting)) {
            throw UsageError(where + effect + " takes no such setting (" + onlyItsReaders(setting) + ")");
        }
        settings.parameters.named[name] = value;
        ParameterOptions one;
        one.named[name] = value;
        try {
            checkDurations(one);
            resolveParams(chosen, options.width, options.height, one);
        } catch (const UsageError& error) {
            throw UsageError(where + error.what());
        }
    }
    return settings;
}

SlideshowPlan planSlideshow(const SlideshowOptions& options, std::vector<ListedItem> listed, double audioSeconds) {
    SlideshowPlan plan;
    const uint32_t seed = options.seed.value_or(kDefaultSeed);
    // Items move with their settings.
    plan.items = checkItems(options.shuffle ? shuffledItems(std::move(listed), seed) : std::move(listed));
    plan.fps = framesPerSecond(options, plan.items);
    plan.effects = slideshowEffects(options.effect, plan.items.size() - 1, seed);
    for (size_t i = 0; i < plan.effects.size(); ++i) {
        if (plan.items[i].next.effect) plan.effects[i] = *plan.items[i].next.effect;
        plan.transitionSettings.push_back(transitionSettingsFor(options, plan.items[i], plan.effects[i]));
        const SlideshowTransition transition(plan.effects[i], options.width, options.height, options.bitsPerPixel,
                                             plan.transitionSettings[i]);
        plan.transitionTimes.push_back(animationTimes(transition.durationMs(), plan.fps));
    }
    const auto framesOf = [&plan](double seconds) { return static_cast<uint64_t>(std::llround(seconds * plan.fps)); };
    plan.soloFrames.assign(plan.items.size(), 0);
    for (size_t i = 0; i < plan.items.size(); ++i) {
        const SlideshowItem& item = plan.items[i];
        plan.soloFrames[i] = item.clip          ? clipSoloFrames(plan, i)
                             : item.holdSeconds ? framesOf(*item.holdSeconds)
                             : options.holdAuto ? 0
                                                : framesOf(options.holdSeconds);
    }
    if (options.holdAuto) shareAutoHolds(plan, audioSeconds);
    return plan;
}

// ---- Drawing ----------------------------------------------------------------------

FrameFit frameFitOf(const SlideshowOptions& options) {
    return FrameFit{options.width, options.height, options.bitsPerPixel, options.fit == "contain",
                    parseColour(options.background)};
}

FrameBuffer loadFrame(const std::string& path, const SlideshowOptions& options) {
    FrameBuffer frame(options.width, options.height, options.bitsPerPixel);
    const Colour background = parseColour(options.background);
    const Picture picture = readPicture(path, background);
    pictureIntoSurface(options.fit == "contain" ? containPicture(picture, options.width, options.height, background)
                                                : coverPicture(picture, options.width, options.height),
                       frame);
    return frame;
}

// One item's frames as they are shown, counted from its first: a still picture, the
// same frame throughout, or a clip's frames in turn.
class ItemFrames {
public:
    ItemFrames(const SlideshowItem& item, const SlideshowOptions& options) {
        if (item.clip) {
            clip_ = std::make_unique<ClipFrames>(item.path, *item.clip, frameFitOf(options), item.inSeconds);
        } else {
            still_ = std::make_unique<FrameBuffer>(loadFrame(item.path, options));
        }
    }

    bool moving() const { return clip_ != nullptr; }

    // Moves on to the item's next frame, at the slideshow's frame rate.
    void advance(uint32_t fps) {
        const uint64_t index = shown_++;
        if (clip_ != nullptr) clip_->advance(index, fps);
    }

    // Whether the frame now shown differs from the one before it.
    bool changed() const { return still_ != nullptr ? shown_ == 1 : clip_->changed(); }

    const FrameBuffer& frame() { return still_ != nullptr ? *still_ : clip_->frame(); }

    // Shows the frame now shown through the writer: a clip's decoded frame as it is
    // where the encoder takes it, else the frame fitted.
    void showIn(VideoWriter& writer) {
        const AVFrame* decoded = clip_ != nullptr ? clip_->decodedAsShown() : nullptr;
        if (decoded != nullptr && writer.takesDecoded(*decoded)) {
            writer.addDecodedFrame(*decoded);
        } else {
            writer.addFrame(frame());
        }
    }

private:
    std::unique_ptr<FrameBuffer> still_;
    std::unique_ptr<ClipFrames> clip_;
    uint64_t shown_ = 0;
};

// An item opened for its frames; a fault found only now names its list line too.
std::unique_ptr<ItemFrames> openItem(const SlideshowItem& item, const SlideshowOptions& options) {
    std::unique_ptr<ItemFrames> frames;
    namingLine(item.line, [&] { frames = std::make_unique<ItemFrames>(item, options); });
    return frames;
}

std::string clockText(double seconds) {
    const auto whole = static_cast<long>(seconds + 0.5);
    char text[32];
    std::snprintf(text, sizeof text, "%ld:%02ld", whole / 60, whole % 60);
    return text;
}

// Items and frames done of all, elapsed and remaining time, at most ten times a second.
class SlideshowProgress {
public:
    SlideshowProgress(bool quiet, const std::string& command, const char* itemName, size_t items, uint64_t frames)
        : line_(!quiet),
          command_(command),
          itemName_(itemName),
          items_(items),
          frames_(frames),
          start_(std::chrono::steady_clock::now()) {}

    void framesDone(size_t item, uint64_t framesDone) {
        if (!line_.live()) return;
        const auto now = std::chrono::steady_clock::now();
        if (framesDone < frames_ && now - lastShown_ < std::chrono::milliseconds(100)) return;
        lastShown_ = now;
        const double elapsed = std::chrono::duration<double>(now - start_).count();
        const double remaining =
            framesDone == 0 ? 0 : elapsed * static_cast<double>(frames_ - framesDone) / static_cast<double>(framesDone);
        line_.update("segue " + command_ + ": " + itemName_ + " " + std::to_string(item) + "/" +
                     std::to_string(items_) + ", frame " + std::to_string(framesDone) + "/" + std::to_string(frames_) +
                     ", " + clockText(elapsed) + " elapsed, " + clockText(remaining) + " left");
    }

private:
    ProgressLine line_;
    std::string command_;
    std::string itemName_;
    size_t items_;
    uint64_t frames_;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};

bool anyClipSounds(const SlideshowPlan& plan) {
    return std::any_of(plan.items.begin(), plan.items.end(),
                       [](const SlideshowItem& item) { return item.clip && item.clip->hasSound; });
}

// What becomes of the clips' own sound, for the plan line; "" without clips.
std::string soundNote(const SlideshowOptions& options, const SlideshowPlan& plan) {
    if (clipCount(plan.items) == 0) return "";
    if (!takesAudio(videoFormatFor(options.outPath))) return "the clips' own sound is left out (.webp carries none)";
    if (options.mute) return "no sound (--mute)";
    if (!options.audioPath.empty()) return "the clips' own sound is left out for --audio";
    return anyClipSounds(plan) ? "the clips' own sound, crossfaded" : "the clips have no sound";
}

// Where each item's sound lies: a clip with sound from its first frame to its last,
// crossfaded over its transitions; pictures and silent clips give silence.
std::vector<SoundItem> soundItems(const SlideshowPlan& plan) {
    std::vector<SoundItem> items;
    uint64_t start = 0;
    for (size_t i = 0; i < plan.items.size(); ++i) {
        SoundItem item;
        const std::optional<ClipInfo>& clip = plan.items[i].clip;
        if (clip && clip->hasSound) {
            item.path = plan.items[i].path;
            item.leadSeconds = clip->soundLeadSeconds;
        }
        item.startFrame = start;
        item.fadeInFrames = i > 0 ? plan.transitionTimes[i - 1].size() : 0;
        item.fadeOutFrames = i < plan.transitionTimes.size() ? plan.transitionTimes[i].size() : 0;
        item.frames = item.fadeInFrames + plan.soloFrames[i] + item.fadeOutFrames;
        start += item.frames - item.fadeOutFrames;
        items.push_back(item);
    }
    return items;
}

// The video's sound: --audio's track, or the clips' own, or none (--mute, .webp, or no
// clip with sound).
std::shared_ptr<SoundSource> soundOf(const SlideshowOptions& options, const SlideshowPlan& plan) {
    if (options.mute || !takesAudio(videoFormatFor(options.outPath))) return nullptr;
    if (!options.audioPath.empty()) return std::make_shared<AudioTrack>(options.audioPath);
    if (!anyClipSounds(plan)) return nullptr;
    return std::make_shared<ClipSoundtrack>(soundItems(plan), plan.fps);
}

// The plan on one line: the file, the pictures and clips, the length, the frames, when
// drawn from a seed the effects chosen, and what becomes of the clips' sound.
std::string planLine(const SlideshowOptions& options, const SlideshowPlan& plan) {
    const uint64_t frames = plan.totalFrames();
    const size_t clips = clipCount(plan.items);
    const size_t pictures = plan.items.size() - clips;
    std::string line = options.outPath + ": ";
    if (clips == 0 || pictures > 0) line += counted(pictures, "picture") + ", ";
    if (clips > 0) line += counted(clips, "clip") + ", ";
    line += secondsText(static_cast<double>(frames) / plan.fps) + ", " + counted(frames, "frame") + " at " +
            std::to_string(plan.fps) + " fps";
    if (options.effect == "random" && !plan.effects.empty()) {
        line += "; effects";
        for (size_t i = 0; i < plan.effects.size(); ++i) line += (i == 0 ? " " : ", ") + plan.effects[i];
    }
    const std::string sound = soundNote(options, plan);
    if (!sound.empty()) line += "; " + sound;
    return line;
}

// The fade at the end: the last second, or the last item's frames on its own when that
// is shorter (the last second when there are none).
double fadeSeconds(const SlideshowPlan& plan) {
    const double last = static_cast<double>(plan.soloFrames.back()) / plan.fps;
    return last > 0 ? std::min(1.0, last) : 1.0;
}

void writeSlideshow(const SlideshowOptions& options, const SlideshowPlan& plan, const std::string& path) {
    VideoSettings settings;
    settings.format = videoFormatFor(options.outPath);
    settings.lossless = options.lossless;
    settings.width = options.width;
    settings.height = options.height;
    settings.bitsPerPixel = options.bitsPerPixel;
    settings.fps = plan.fps;
    settings.quality = options.quality;
    settings.preset = encoderPresetNamed(options.preset);
    settings.sound = soundOf(options, plan);
    settings.frames = plan.totalFrames();
    settings.fadeSeconds = fadeSeconds(plan);
    VideoWriter writer(path, settings);
    const bool anyClip = clipCount(plan.items) > 0;
    SlideshowProgress progress(options.quiet, options.command, anyClip ? "item" : "picture", plan.items.size(),
                               plan.totalFrames());
    uint64_t framesDone = 0;
    auto done = [&](size_t index) { progress.framesDone(index + 1, ++framesDone); };

    // At most two items are open at once: the one shown and the one coming.
    auto solo = [&](ItemFrames& item, size_t index) {
        for (uint64_t frame = 0; frame < plan.soloFrames[index]; ++frame) {
            InterruptGuard::throwIfCaught();
            item.advance(plan.fps);
            item.changed() || frame == 0 ? item.showIn(writer) : writer.repeatFrame();
            done(index);
        }
    };
    auto shown = openItem(plan.items[0], options);
    solo(*shown, 0);
    for (size_t i = 0; i + 1 < plan.items.size(); ++i) {
        InterruptGuard::throwIfCaught();
        auto coming = openItem(plan.items[i + 1], options);
        SlideshowTransition transition(plan.effects[i], options.width, options.height, options.bitsPerPixel,
                                       plan.transitionSettings[i]);
        const bool moving = shown->moving() || coming->moving();
        if (!moving) {
            // Between two still pictures, each frame is drawn over the one before.
            shown->advance(plan.fps);
            coming->advance(plan.fps);
            transition.start(shown->frame(), coming->frame());
        }
        for (const uint32_t elapsedMs : plan.transitionTimes[i]) {
            InterruptGuard::throwIfCaught();
            if (moving) {
                shown->advance(plan.fps);
                coming->advance(plan.fps);
                writer.addFrame(transition.drawAlone(elapsedMs, shown->frame(), coming->frame()));
            } else {
                writer.addFrame(transition.drawFrame(elapsedMs));
            }
            done(i);
        }
        shown = std::move(coming);
        solo(*shown, i + 1);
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
    } else {
        std::vector<std::string> listed = splitList(choice);
        if (listed.empty() || choice.back() == ',') listed.push_back("");
        for (const std::string& name : listed) {
            if (std::find(names.begin(), names.end(), name) != names.end()) continue;
            std::string list;
            for (const std::string& known : names) list += known + ", ";
            std::vector<std::string> choices = names;
            choices.insert(choices.end(), {"cycle", "random"});
            const std::string nearest = name.empty() ? "" : nearestName(name, choices);
            throw UsageError("--effect " + choice + ": " + (name.empty() ? "an empty name" : name) + " is none of " +
                             list + "cycle or random" + (nearest.empty() ? "" : "; did you mean " + nearest + "?"));
        }
        for (size_t i = 0; i < transitions; ++i) chosen.push_back(listed[i % listed.size()]);
    }
    return chosen;
}

void runSlideshow(const SlideshowOptions& options) {
    showFfmpegLog(options.verbose);
    checkOptions(options);
    std::vector<std::string> skipped;
    std::vector<ListedItem> pictures = expandItems(options.pictures, &skipped);
    if (!skipped.empty()) {
        std::string names;
        for (const std::string& file : skipped) names += (names.empty() ? "" : ", ") + file;
        std::fprintf(stderr, "segue: skipped: %s (neither a picture nor a video clip)\n", names.c_str());
    }
    double audioSeconds = 0;
    if (!options.audioPath.empty()) {
        AudioTrack track(options.audioPath);
        audioSeconds = track.durationSeconds();
        if (!(audioSeconds > 0)) throw UsageError("--audio " + options.audioPath + ": the track is empty");
    }
    const SlideshowPlan plan = planSlideshow(options, std::move(pictures), audioSeconds);
    if (plan.totalFrames() == 0) throw UsageError("--hold 0 with one picture: the video would have no frames");
    if (options.dryRun || !options.quiet) {
        std::printf("%s\n", planLine(options, plan).c_str());
        std::fflush(stdout);
    }
    if (options.dryRun) return;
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
        endBySignal(signal);
    }
}

}  // namespace segue
