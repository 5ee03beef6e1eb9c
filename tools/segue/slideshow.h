#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/segue/slideshow_frames.h"

namespace segue {

constexpr uint32_t kDefaultSeed = 1;
// The longest transition a slideshow takes.
constexpr uint32_t kMaxSlideshowDurationMs = 60000;
constexpr uint32_t kMaxSlideshowFps = 120;
constexpr double kMaxHoldSeconds = 3600;

struct SlideshowOptions {
    std::vector<std::string> pictures;  // PNG or JPEG, shown in this order
    std::string outPath;                // .mp4, .webm or .webp
    uint32_t width = 1280;
    uint32_t height = 720;
    double holdSeconds = 2;
    std::string effect = "cycle";  // an effect's name, cycle or random
    std::optional<uint32_t> seed;  // for random; empty: kDefaultSeed
    uint32_t fps = 30;
    uint32_t bitsPerPixel = 32;
    std::optional<int> quality;  // 0..100; empty: the format's default
    TransitionSettings transition;
    bool keepExpandingGiven = false;  // --[no-]keep-expanding was on the command line
    bool quiet = false;
};

// Writes the slideshow and prints its path: each picture scaled to cover the size and
// centred, held, and a transition to the next, frame by frame into the encoder. Throws
// UsageError on bad usage or bad input, a setting the chosen effect does not read
// included; every picture is checked (checkPicture) before the first frame. The file
// appears only when complete (see TemporaryFile); on any error, and on SIGINT, SIGTERM
// or SIGHUP (after which the process ends by that signal), nothing is left. A signal
// ignored when segue started (SIGHUP under nohup) stays ignored.
void runSlideshow(const SlideshowOptions& options);

// The effect of each transition, in order: one name throughout, every effect in turn
// for cycle, or each drawn from the seed for random.
std::vector<std::string> slideshowEffects(const std::string& choice, size_t transitions, uint32_t seed);

}  // namespace segue
