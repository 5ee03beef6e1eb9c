#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "tools/segue/slideshow/slideshow_frames.h"

namespace segue {

constexpr uint32_t kDefaultSeed = 1;
// The longest transition a slideshow takes.
constexpr uint32_t kMaxSlideshowDurationMs = 60000;
constexpr uint32_t kMaxSlideshowFps = 120;
constexpr double kMaxHoldSeconds = 3600;
// The frame rate of a slideshow without clips, unless asked for.
constexpr uint32_t kDefaultSlideshowFps = 30;

struct SlideshowOptions {
    // Pictures (PNG, JPEG, WebP or TIFF) and video clips (any file FFmpeg's libraries
    // decode), folders of them and @lists of them, in order.
    std::vector<std::string> pictures;
    std::string outPath;    // .mp4, .mov, .mkv, .webm or .webp
    bool lossless = false;  // .mkv only: FFV1 in bgr0, the drawn bytes kept; FLAC sound
    uint32_t width = 1280;
    uint32_t height = 720;
    double holdSeconds = 2;  // each picture's, between its transitions; a clip plays whole
    bool holdAuto = false;   // the pictures' holds made so that the slideshow lasts as long as the audio
    // An effect's name, a comma-separated list of names taken in turn, cycle or random.
    std::string effect = "cycle";
    bool shuffle = false;
    std::optional<uint32_t> seed;      // for random and shuffle; empty: kDefaultSeed
    std::string fit = "cover";         // cover (crop to fill the frame) or contain (the whole picture)
    std::string background = "black";  // #RRGGBB or a colour's name
    std::string audioPath;             // a soundtrack in place of the clips' own sound; empty: none
    bool mute = false;                 // no sound at all
    std::string preset = "medium";     // fast, medium or slow
    std::optional<uint32_t> fps;       // empty: the first clip's rate, rounded, or kDefaultSlideshowFps
    uint32_t bitsPerPixel = 32;
    std::optional<int> quality;  // 0..100; empty: the format's default (a lossless .webp)
    TransitionSettings transition;
    bool quiet = false;
    bool verbose = false;               // FFmpeg's own log lines on standard error
    bool dryRun = false;                // print the plan and write nothing
    std::string command = "slideshow";  // as the progress line names it: slideshow or join
};

// Writes the slideshow and prints its plan and then its path: each picture or clip's
// frame scaled to cover the size (or fit inside it on the background) and centred, each
// picture held and each clip played from its first frame to its last, and a transition
// to the next over the last and first frames of the two, frame by frame into the
// encoder, with the soundtrack beside. Throws UsageError on bad usage or bad input, a
// setting the chosen effects do not read included; every picture is checked
// (checkPicture) and every clip probed (probeClip) before the first frame. The file
// appears only when complete (see TemporaryFile); on any error, and on SIGINT, SIGTERM
// or SIGHUP (after which the process ends by that signal), nothing is left. A signal
// ignored when segue started (SIGHUP under nohup) stays ignored.
void runSlideshow(const SlideshowOptions& options);

// The effect of each transition, in order: one name throughout, the names of a
// comma-separated list in turn, every effect in turn for cycle, or each drawn from the
// seed for random.
std::vector<std::string> slideshowEffects(const std::string& choice, size_t transitions, uint32_t seed);

}  // namespace segue
