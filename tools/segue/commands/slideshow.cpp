/*
 * Sets up a slideshow subcommand and connects its options to runSlideshow; no picture or clip is
 * opened while it is being set up. The parser and the returned callback share one
 * SlideshowOptions, which most options fill directly. Two values need more: --hold takes a number
 * or a word and so goes through a function, and --size stays text until the callback runs. After
 * parsing, the callback adds the command's name and the frame size and starts the show.
 */
#include "tools/segue/commands/slideshow.h"

#include <cstdlib>
#include <memory>

#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/slideshow/slideshow.h"

namespace segue {

// Name and description come from the caller, and each call makes its own options, so commands set
// up under different names share no values. The returned Command must live until parsing is done,
// because its callback is what keeps alive the fields that the parser writes to.
Command addSlideshowCommand(CLI::App& app, const std::string& name, const std::string& description) {
    auto options = std::make_shared<SlideshowOptions>();
    // This text, and not the defaults in SlideshowOptions, decides the frame size when --size is
    // left out, since the callback parses it in either case.
    auto size = std::make_shared<std::string>("1280x720");
    CLI::App* show = app.add_subcommand(name, description);
    // Pictures, clips, folders and @FILE lists all arrive in this one list, in the order typed.
    // Nothing is expanded or looked up at this point.
    show->add_option("pictures", options->pictures,
                     "Pictures, PNG, JPEG, WebP or TIFF of at most " + std::to_string(kMaxPicturePixels) +
                         " pixels (16384x16384), and video clips, any file FFmpeg decodes (MP4, MOV, MKV, WebM, "
                         "M4V...), in the order shown; a folder gives its pictures and clips in natural name "
                         "order (img2 before img10), @FILE the paths listed in FILE, one a line. Each is turned "
                         "upright by its orientation and any transparency is laid over --background; a clip plays "
                         "from its first frame to its last, and a transition overlaps the ends of the two it joins")
        ->required();
    show->add_option("--out", options->outPath,
                     "Video file: .mp4, .mov or .mkv (H.264), .webm (VP9) or .webp (animated WebP, no sound)")
        ->required();
    show->add_flag("--lossless", options->lossless,
                   "Write .mkv losslessly, for checking and editing: FFV1 in bgr0 keeps every byte drawn, and the "
                   "sound is FLAC");
    show->add_option("--size", *size, "Frame size WIDTHxHEIGHT, " + kSideLimit + "; see --fit")->capture_default_str();
    show->add_option("--fit", options->fit,
                     "cover: each picture fills the frame, cropped and centred; contain: the whole picture, centred "
                     "on --background")
        ->capture_default_str();
    show->add_option("--background", options->background,
                     "Colour of the bars around contained pictures and under transparent ones: #RRGGBB or a name "
                     "(black, white, grey, red, green, blue, yellow, cyan, magenta, orange, purple, brown, pink)")
        ->capture_default_str();
    // Made once and copied into the check below, which runs during parsing, when this local no
    // longer exists.
    const CLI::Validator secondsOrAuto = seconds(kMaxHoldSeconds);
    // One text sets two fields, so no single field can be bound. "2.5" clears holdAuto and stores
    // 2.5; "auto" sets holdAuto and leaves holdSeconds as it was.
    show->add_option_function<std::string>(
            "--hold",
            [options](const std::string& text) {
                options->holdAuto = text == "auto";
                // strtod gives 0 for text that is no number and nothing here would notice. This
                // relies on the check below, which CLI11 runs before it calls this function.
                if (!options->holdAuto) options->holdSeconds = std::strtod(text.c_str(), nullptr);
            },
            "Seconds each picture is shown still, 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) +
                " (fractions allowed; default 2), or auto: the pictures' holds share out what the clips leave of "
                "the --audio track's length")
        ->check(CLI::Validator(
            [secondsOrAuto](std::string& text) -> std::string {
                // For a CLI11 validator an empty string means that the text passed and anything
                // else is the error message. The word is tested first because it is no number of
                // seconds, and the inner message is replaced by one that also mentions auto.
                if (text == "auto" || secondsOrAuto(text).empty()) return "";
                return "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) +
                       " (e.g. 2.5) or auto, not " + text;
            },
            "", "seconds|auto"));
    // No check is attached here, because the value may also be a list of effects, cycle or random,
    // and not just one effect's name.
    show->add_option("--effect", options->effect,
                     "Transition: " + effectList() +
                         ", a list of them taken in turn (clock,split), cycle (each in "
                         "turn) or random")
        ->capture_default_str();
    show->add_flag("--shuffle", options->shuffle, "Show the pictures in an order drawn from --seed");
    show->add_option("--seed", options->seed,
                     "Seed of --effect random and --shuffle, 0 to 4294967295 (default " + std::to_string(kDefaultSeed) +
                         ")")
        ->check(anyWholeNumber());
    show->add_option("--audio", options->audioPath,
                     "Soundtrack in place of the clips' own sound, any file FFmpeg reads, cut to the video's "
                     "length and faded out over the last second (AAC in .mp4 and .mov, Opus in .mkv and .webm, FLAC "
                     "with --lossless). Without it the clips keep their sound, crossfaded over each transition");
    show->add_flag("--mute", options->mute, "Write no sound at all");
    // The default is described only in words, because it depends on the first clip, which has not
    // been opened when the help is built. A given rate must be a whole number up to
    // kMaxSlideshowFps.
    show->add_option("--fps", options->fps,
                     "Frames per second, 1 to " + std::to_string(kMaxSlideshowFps) +
                         " (default: the first clip's rate, rounded to a whole number, or " +
                         std::to_string(kDefaultSlideshowFps) + " without clips)")
        ->check(wholeNumber(1, kMaxSlideshowFps, "frames a second"));
    show->add_option("--bpp", options->bitsPerPixel, "Bits per pixel the frames are drawn in: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    // No default is shown as a value, because leaving the option out is not the same as giving 65:
    // a .webp is lossless without it and lossy with any value.
    show->add_option("--quality", options->quality,
                     "0 (smallest) to 100 (best), onto the encoder's own scale (default 65); .webp is lossless "
                     "without it and lossy with it")
        ->check(wholeNumber(0, 100));
    show->add_option("--preset", options->preset,
                     "Encoder speed: fast, medium or slow (slower makes smaller files at the same quality)")
        ->capture_default_str();
    // Parameters, easing and threads all go into options->transition, so the drawing settings
    // travel to runSlideshow together.
    addParameterSettings(show, options->transition.parameters);
    addEasingOption(show, options->transition.easing);
    // The duration limit and the descriptions of effects and easings are put together from the
    // code's own values and follow them. The rules for @LIST lines are plain text and have to be
    // changed by hand along with the code that reads such lists.
    show->footer(
        "A line of an @LIST is a path, and may add settings after it that beat the options for that "
        "item: PATH in=SECONDS out=SECONDS (trim a clip), PATH hold=SECONDS (a picture's time), and "
        "effect=NAME duration=MS easing=CURVE and the effects' parameters by their options' names "
        "(slope=40, keep-expanding=no) for the transition after it. Blank lines are skipped, and so are "
        "comments, lines that begin with #: write a path that begins with # as ./#... or in quotes. A "
        "line that names a file as it stands is that path, spaces and all; else the key=value words at "
        "its end are settings, spaces around the = allowed (effect = clock). Quote a path or a value to "
        "be sure: \"My clip.mp4\" easing=\"cubic-bezier(0.4, 0, 0.2, 1)\".\n"
        "Each transition takes the settings of its effect and its own defaults for the rest; a setting "
        "that none of the effects chosen takes is refused, and a time in ms is at most " +
        std::to_string(kMaxSlideshowDurationMs) + " here.\nEffects and their parameters:\n" + describeEffects(false) +
        describeEasings());
    // Set before parsing, so that a count given on the command line replaces it; set in the
    // callback, it would overwrite the user's choice.
    options->transition.threads = threadsPerProcessor();
    addThreadsOption(show, options->transition.threads, "one per processor; the encoder has threads of its own");
    show->add_flag("--quiet", options->quiet, "No plan line and no progress line");
    show->add_flag("--verbose", options->verbose,
                   "Show FFmpeg's own log lines on standard error as the clips, the track and the video are read "
                   "and written (off otherwise)");
    show->add_flag("--dry-run", options->dryRun,
                   "Check everything and print the plan: length, frames and the effects "
                   "random chose; write nothing");
    // The name is captured as a copy, since the parameter is a reference that may be gone when the
    // callback runs. The size has to be parsed before runSlideshow reads the width and height.
    return {show, [options, size, name] {
                options->command = name;
                parseSize(*size, options->width, options->height);
                runSlideshow(*options);
            }};
}

}  // namespace segue
