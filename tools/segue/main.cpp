#include <CLI/CLI.hpp>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "tools/segue/commands/bench.h"
#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/effects/effects.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/media/picture.h"
#include "tools/segue/commands/play.h"
#include "tools/segue/commands/preview.h"
#include "tools/segue/commands/render.h"
#include "tools/segue/slideshow/slideshow.h"

namespace {

constexpr int kUsageExit = 2;

using segue::effectList;

const std::string kSideLimit = "each side 1 to 16384";

// The help's way of writing a flag pair: CLI11 would print the negated name with its
// flag value ("--no-keep-expanding{false}"), which reads like a default.
class SegueFormatter : public CLI::Formatter {
public:
    std::string make_option_name(const CLI::Option* option, bool positional) const override {
        for (const segue::ParameterSetting& setting : segue::parameterSettings()) {
            const std::string negated = "no-" + setting.option.substr(2);
            if (setting.flag && option->check_lname(negated)) return setting.option + " / --" + negated;
        }
        return CLI::Formatter::make_option_name(option, positional);
    }
};

// A whole number from `from` to `to`; anything else is refused saying what is accepted,
// before CLI11 tries to convert it.
CLI::Validator wholeNumber(uint64_t from, uint64_t to, const std::string& unit = "") {
    return CLI::Validator(
        [from, to, unit](std::string& text) -> std::string {
            const bool digits = !text.empty() && text.size() <= 10 && text.find_first_not_of("0123456789") == std::string::npos;
            if (digits) {
                const uint64_t value = std::stoull(text);
                if (value >= from && value <= to) return "";
            }
            return "must be a whole number from " + std::to_string(from) + " to " + std::to_string(to) +
                   (unit.empty() ? "" : " " + unit) + ", not " + text;
        },
        "", "whole number");
}

const CLI::Validator kAnyWholeNumber = wholeNumber(0, UINT32_MAX);
CLI::Validator bitsPerPixel() {
    return CLI::Validator([](std::string& text) -> std::string {
        return text == "16" || text == "32" ? "" : "must be 16 or 32, not " + text;
    }, "", "bpp");
}

// Seconds from 0 to `most`, fractions allowed.
CLI::Validator seconds(double most) {
    return CLI::Validator(
        [most](std::string& text) -> std::string {
            char* end = nullptr;
            const double value = std::strtod(text.c_str(), &end);
            if (!text.empty() && *end == '\0' && std::isfinite(value) && value >= 0 && value <= most) return "";
            return "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(most)) + ", e.g. 2.5, not " +
                   text;
        },
        "", "seconds");
}

// The effects' parameters by name, one option for each setting of the library's table.
void addParameterSettings(CLI::App* command, segue::ParameterOptions& options) {
    for (const segue::ParameterSetting& setting : segue::parameterSettings()) {
        const std::string name = setting.name;
        if (setting.flag) {
            command->add_flag_function(
                setting.option + ",!--no-" + setting.option.substr(2),
                [&options, name](int64_t count) { options.named[name] = count > 0 ? "1" : "0"; }, setting.help);
        } else if (setting.members.size() > 1) {
            command->add_option_function<std::string>(
                setting.option, [&options, name](const std::string& text) { options.named[name] = text; }, setting.help)
                ->type_name(setting.valueNames());
        } else {
            command->add_option_function<std::string>(
                setting.option, [&options, name](const std::string& text) { options.named[name] = text; }, setting.help)
                ->type_name("UINT")
                ->check(kAnyWholeNumber);
        }
    }
}

// Every subcommand that draws an effect takes its parameters by name, or packed as a
// plug-in takes them; its help ends with what each effect takes.
void addParameterOptions(CLI::App* command, segue::ParameterOptions& options) {
    addParameterSettings(command, options);
    const std::string unset =
        ", instead of the named options (unset: the default packed, or the nearest value the packed form holds "
        "where it cannot hold the default; each effect's --param1/--param2 line below says how)";
    command->add_option("--param1", options.param1, "param1 as a plug-in takes it" + unset)->check(kAnyWholeNumber);
    command->add_option("--param2", options.param2, "param2 as a plug-in takes it" + unset)->check(kAnyWholeNumber);
    command->footer("Effects and their parameters (unset ones take the default):\n" + segue::describeEffects() +
                    segue::describeEasings());
}

// The threads that draw each of the library's frames; the frames are the same on any number.
void addThreadsOption(CLI::App* command, uint32_t& threads, const std::string& byDefault) {
    command->add_option("--threads", threads,
                        "Threads that draw each frame, 1 to " + std::to_string(SEGUE_MAX_THREADS) + " (default: " +
                            byDefault + "); the frames are the same on any number")
        ->check(wholeNumber(1, SEGUE_MAX_THREADS, "threads"));
}

// The timing curve of every frame a command draws: which of the transition's own frames
// each time shows. A curve the library refuses is refused here, before any work.
void addEasingOption(CLI::App* command, std::string& easing) {
    command->add_option("--easing", easing,
                        "Timing curve (default: linear): " + segue::namedEasings() +
                            ", cubic-bezier(x1, y1, x2, y2) or steps(n[, jump-start|jump-end|jump-none|jump-both|"
                            "start|end]); the time t shows the transition's own frame at the curve's e(t)")
        ->type_name("CURVE")
        ->check(CLI::Validator(
            [](std::string& text) -> std::string {
                const std::string problem = segue::easingProblem(text);
                return problem.empty() ? "" : text + ": " + problem;
            },
            "", "curve"));
}

void addRenderCommand(CLI::App& app, segue::RenderOptions& options, std::string& size) {
    CLI::App* render = app.add_subcommand("render", "Render frames exactly as a plug-in draws them at the given times");
    render->add_option("effect", options.effect, "Effect: " + effectList())->required();
    render->add_option("--from", options.fromPath, "Outgoing picture (PNG, JPEG, WebP, TIFF or .raw surface memory)")->required();
    render->add_option("--to", options.toPath, "Incoming picture (PNG, JPEG, WebP, TIFF or .raw surface memory)")->required();
    render->add_option("--work", options.workPath, "Work surface on entry (default: the outgoing picture)");
    render->add_option("--size", size,
                       "Surface size WIDTHxHEIGHT, " + kSideLimit + "; a picture must be this size upright")
        ->required();
    render->add_option("--bpp", options.bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")->required()->check(bitsPerPixel());
    render->add_option("--pitch", options.pitch, "Bytes from one row to the next in all surfaces (default: the row's bytes)")
        ->check(kAnyWholeNumber);
    addParameterOptions(render, options.parameters);
    render->add_option("--at", options.frameTimes,
                       "Elapsed milliseconds of successive frames in increasing order, e.g. 100,400,500; "
                       "each frame builds on the ones before (the clock and the split draw only what changed)")
        ->delimiter(',')
        ->check(kAnyWholeNumber)
        ->required();
    addEasingOption(render, options.easing);
    render->add_flag("--final", options.finalCopy, "End as the call does: copy the incoming picture into work");
    render->add_flag("--alone", options.alone,
                     "Draw each --at time on its own (any order, repeats allowed): what the frames of every "
                     "millisecond up to it leave on the outgoing picture; not with --work or --final");
    render->add_option("--out", options.outPath, "Output .png or .raw; {ms} in the name writes one file per frame")
        ->required();
}

struct PicturesOptions {
    std::string size = "640x480";
    std::string outDir;
};

void addPicturesCommand(CLI::App& app, PicturesOptions& options) {
    CLI::App* pictures = app.add_subcommand("pictures", "Write segue's two built-in pictures as PNG files");
    pictures->add_option("--size", options.size, "Picture size WIDTHxHEIGHT, " + kSideLimit)->capture_default_str();
    pictures->add_option("--out", options.outDir, "Folder for outgoing.png and incoming.png")->required();
}

std::vector<std::string> writeBuiltinPictures(const PicturesOptions& options) {
    uint32_t width = 0;
    uint32_t height = 0;
    segue::parseSize(options.size, width, height);
    const std::string folder = options.outDir.empty() ? "." : options.outDir;
    segue::prepareOutputFolder(folder);
    segue::writeFileAtomically(folder + "/outgoing.png", segue::encodePng(segue::builtinOutgoingPicture(width, height)));
    segue::writeFileAtomically(folder + "/incoming.png", segue::encodePng(segue::builtinIncomingPicture(width, height)));
    return {folder + "/outgoing.png", folder + "/incoming.png"};
}

void printPaths(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) std::printf("%s\n", path.c_str());
}

void addEffectsCommand(CLI::App& app) {
    app.add_subcommand("effects", "List the effects, their parameters, defaults and valid ranges");
}

void addPreviewCommand(CLI::App& app, segue::PreviewOptions& options, std::string& size) {
    CLI::App* preview = app.add_subcommand("preview", "Write an animated WebP and a contact sheet of each effect");
    preview->add_option("effect", options.effect, "Effect: " + effectList() + ", or all")->required();
    preview->add_option("--from", options.fromPath, "Outgoing picture, PNG, JPEG, WebP or TIFF (default: a built-in picture)");
    preview->add_option("--to", options.toPath, "Incoming picture, PNG, JPEG, WebP or TIFF (default: a built-in picture)");
    preview->add_option("--size", size,
                        "Frame size WIDTHxHEIGHT, each side 1 to 16383; pictures are scaled to cover it")
        ->capture_default_str();
    preview->add_option("--bpp", options.bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    addParameterOptions(preview, options.parameters);
    addEasingOption(preview, options.easing);
    preview->add_option("--fps", options.fps, "Frames per second of the animation, 1 to 120")
        ->capture_default_str()
        ->check(wholeNumber(1, 120, "frames a second"));
    preview->add_option("--out", options.outDir, "Folder for EFFECT.webp and EFFECT-sheet.png")->required();
}

void addPlayCommand(CLI::App& app, segue::PlayOptions& options, std::string& size) {
    CLI::App* play = app.add_subcommand("play", "Play an effect's plug-in in real time in a window (Escape stops it)");
    play->add_option("effect", options.effect, "Effect: " + effectList())->required();
    play->add_option("--from", options.fromPath, "Outgoing picture, PNG, JPEG, WebP or TIFF")->required();
    play->add_option("--to", options.toPath, "Incoming picture, PNG, JPEG, WebP or TIFF")->required();
    play->add_option("--size", size, "Picture size WIDTHxHEIGHT, " + kSideLimit + "; pictures are scaled to cover it")
        ->capture_default_str();
    play->add_option("--bpp", options.bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    addParameterOptions(play, options.parameters);
    addEasingOption(play, options.easing);
    play->add_option("--hold", options.holdSeconds, "Seconds the incoming picture stays on show at the end, 0 to 3600")
        ->capture_default_str()
        ->check(seconds(3600));
    play->add_option("--plugin", options.pluginPath,
                     "Play this plug-in library through its CGEffect, as a host calls it, instead of the library");
    options.threads = segue::threadsPerProcessor();
    addThreadsOption(play, options.threads, "one per processor; a --plugin draws on one");
}

void addBenchCommand(CLI::App& app, segue::BenchOptions& options, std::string& size) {
    CLI::App* bench = app.add_subcommand("bench", "Time each transition's frames and each plug-in's frame rate on this machine");
    bench->add_option("--size", size, "Surface size WIDTHxHEIGHT, " + kSideLimit)->capture_default_str();
    bench->add_option("--bpp", options.bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    bench->add_option("--duration", options.durationMs, "Milliseconds of each plug-in call (" + segue::fixedDurations() + ")")
        ->capture_default_str()
        ->check(kAnyWholeNumber);
    addThreadsOption(bench, options.threads, "1; the plug-ins' calls always run on one");
}

// `slideshow`, or `join` under its own name: the same command and options, whose help,
// messages and progress line each say the name they were called by.
void addSlideshowCommand(CLI::App& app, segue::SlideshowOptions& options, std::string& size, const std::string& name,
                         const std::string& description) {
    using segue::kMaxHoldSeconds;
    using segue::kMaxSlideshowDurationMs;
    using segue::kMaxSlideshowFps;
    CLI::App* show = app.add_subcommand(name, description);
    show->add_option("pictures", options.pictures,
                     "Pictures, PNG, JPEG, WebP or TIFF of at most " + std::to_string(segue::kMaxPicturePixels) +
                         " pixels (16384x16384), and video clips, any file FFmpeg decodes (MP4, MOV, MKV, WebM, "
                         "M4V...), in the order shown; a folder gives its pictures and clips in natural name "
                         "order (img2 before img10), @FILE the paths listed in FILE, one a line. Each is turned "
                         "upright by its orientation and any transparency is laid over --background; a clip plays "
                         "from its first frame to its last, and a transition overlaps the ends of the two it joins")
        ->required();
    show->add_option("--out", options.outPath,
                     "Video file: .mp4, .mov or .mkv (H.264), .webm (VP9) or .webp (animated WebP, no sound)")
        ->required();
    show->add_flag("--lossless", options.lossless,
                   "Write .mkv losslessly, for checking and editing: FFV1 in bgr0 keeps every byte drawn, and the "
                   "sound is FLAC");
    show->add_option("--size", size, "Frame size WIDTHxHEIGHT, " + kSideLimit + "; see --fit")->capture_default_str();
    show->add_option("--fit", options.fit,
                     "cover: each picture fills the frame, cropped and centred; contain: the whole picture, centred "
                     "on --background")
        ->capture_default_str();
    show->add_option("--background", options.background,
                     "Colour of the bars around contained pictures and under transparent ones: #RRGGBB or a name "
                     "(black, white, grey, red, green, blue, yellow, cyan, magenta, orange, purple, brown, pink)")
        ->capture_default_str();
    const CLI::Validator secondsOrAuto = seconds(kMaxHoldSeconds);
    show->add_option_function<std::string>(
            "--hold",
            [&options](const std::string& text) {
                options.holdAuto = text == "auto";
                if (!options.holdAuto) options.holdSeconds = std::strtod(text.c_str(), nullptr);
            },
            "Seconds each picture is shown still, 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) +
                " (fractions allowed; default 2), or auto: the pictures' holds share out what the clips leave of "
                "the --audio track's length")
        ->check(CLI::Validator(
            [secondsOrAuto](std::string& text) -> std::string {
                if (text == "auto" || secondsOrAuto(text).empty()) return "";
                return "must be a number of seconds from 0 to " + std::to_string(static_cast<int>(kMaxHoldSeconds)) +
                       " (e.g. 2.5) or auto, not " + text;
            },
            "", "seconds|auto"));
    show->add_option("--effect", options.effect,
                     "Transition: " + effectList() + ", a list of them taken in turn (clock,split), cycle (each in "
                     "turn) or random")
        ->capture_default_str();
    show->add_flag("--shuffle", options.shuffle, "Show the pictures in an order drawn from --seed");
    show->add_option("--seed", options.seed,
                     "Seed of --effect random and --shuffle, 0 to 4294967295 (default " +
                         std::to_string(segue::kDefaultSeed) + ")")
        ->check(kAnyWholeNumber);
    show->add_option("--audio", options.audioPath,
                     "Soundtrack in place of the clips' own sound, any file FFmpeg reads, cut to the video's "
                     "length and faded out over the last second (AAC in .mp4 and .mov, Opus in .mkv and .webm, FLAC "
                     "with --lossless). Without it the clips keep their sound, crossfaded over each transition");
    show->add_flag("--mute", options.mute, "Write no sound at all");
    show->add_option("--fps", options.fps,
                     "Frames per second, 1 to " + std::to_string(kMaxSlideshowFps) +
                         " (default: the first clip's rate, rounded to a whole number, or " +
                         std::to_string(segue::kDefaultSlideshowFps) + " without clips)")
        ->check(wholeNumber(1, kMaxSlideshowFps, "frames a second"));
    show->add_option("--bpp", options.bitsPerPixel, "Bits per pixel the frames are drawn in: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    show->add_option("--quality", options.quality,
                     "0 (smallest) to 100 (best), onto the encoder's own scale (default 65); .webp is lossless "
                     "without it and lossy with it")
        ->check(wholeNumber(0, 100));
    show->add_option("--preset", options.preset,
                     "Encoder speed: fast, medium or slow (slower makes smaller files at the same quality)")
        ->capture_default_str();
    addParameterSettings(show, options.transition.parameters);
    addEasingOption(show, options.transition.easing);
    show->footer("A line of an @LIST is a path, and may add settings after it that beat the options for that "
                 "item: PATH in=SECONDS out=SECONDS (trim a clip), PATH hold=SECONDS (a picture's time), and "
                 "effect=NAME duration=MS easing=CURVE and the effects' parameters by their options' names "
                 "(slope=40, keep-expanding=no) for the transition after it. Blank lines are skipped, and so are "
                 "comments, lines that begin with #: write a path that begins with # as ./#... or in quotes. A "
                 "line that names a file as it stands is that path, spaces and all; else the key=value words at "
                 "its end are settings, spaces around the = allowed (effect = clock). Quote a path or a value to "
                 "be sure: \"My clip.mp4\" easing=\"cubic-bezier(0.4, 0, 0.2, 1)\".\n"
                 "Each transition takes the settings of its effect and its own defaults for the rest; a setting "
                 "that none of the effects chosen takes is refused, and a time in ms is at most " +
                 std::to_string(kMaxSlideshowDurationMs) + " here.\nEffects and their parameters:\n" +
                 segue::describeEffects(false) + segue::describeEasings());
    options.transition.threads = segue::threadsPerProcessor();
    addThreadsOption(show, options.transition.threads, "one per processor; the encoder has threads of its own");
    show->add_flag("--quiet", options.quiet, "No plan line and no progress line");
    show->add_flag("--verbose", options.verbose,
                   "Show FFmpeg's own log lines on standard error as the clips, the track and the video are read "
                   "and written (off otherwise)");
    show->add_flag("--dry-run", options.dryRun, "Check everything and print the plan: length, frames and the effects "
                                                 "random chose; write nothing");
}

void addHelpCommand(CLI::App& app, std::string& topic) {
    CLI::App* help = app.add_subcommand("help", "Print this help, or a command's: segue help COMMAND");
    help->add_option("command", topic, "The command whose help to print");
}

// What `segue help [COMMAND]` prints, and `segue COMMAND` alone for a command that needs
// arguments: that command's help, or segue's.
std::string helpText(CLI::App& app, const std::string& topic) {
    // Asked of the formatter, not of the apps: once a command is parsed, CLI11 gives its
    // help for segue's.
    if (topic.empty()) return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    for (CLI::App* command : app.get_subcommands({})) {
        if (command->get_name() == topic || command->check_name(topic)) {
            return command->get_formatter()->make_help(command, app.get_name() + " " + topic, CLI::AppFormatMode::Normal);
        }
    }
    std::string names;
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    for (size_t i = 0; i < commands.size(); ++i) {
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i]->get_name();
    }
    throw segue::UsageError("help " + topic + ": no such command (the commands: " + names + ")");
}

// A command run with no arguments at all that cannot run without some.
bool needsArguments(CLI::App& app, const std::string& name) {
    for (CLI::App* command : app.get_subcommands({})) {
        if (!command->check_name(name)) continue;
        for (const CLI::Option* option : command->get_options())
            if (option->get_required()) return true;
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app("segue: picture transitions, frame-exact renders and host tools");
    app.formatter(std::make_shared<SegueFormatter>());
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("segue ") + segue_version());
    addEffectsCommand(app);
    segue::RenderOptions renderOptions;
    std::string size;
    addRenderCommand(app, renderOptions, size);
    PicturesOptions picturesOptions;
    addPicturesCommand(app, picturesOptions);
    segue::PreviewOptions previewOptions;
    std::string previewSize = "640x480";
    addPreviewCommand(app, previewOptions, previewSize);
    segue::PlayOptions playOptions;
    std::string playSize = "640x480";
    addPlayCommand(app, playOptions, playSize);
    segue::BenchOptions benchOptions;
    std::string benchSize = "1920x1080";
    addBenchCommand(app, benchOptions, benchSize);
    segue::SlideshowOptions slideshowOptions;
    std::string slideshowSize = "1280x720";
    addSlideshowCommand(app, slideshowOptions, slideshowSize, "slideshow",
                        "Write a video of pictures and clips with a transition between each two");
    addSlideshowCommand(app, slideshowOptions, slideshowSize, "join",
                        "Join video clips and pictures into one video with a transition between each two");
    std::string helpTopic;
    addHelpCommand(app, helpTopic);
    app.name(argv[0]);  // as parse() names it, for the help printed before parsing
    // Nothing to do is bad usage: the help goes where errors go, with the usage exit code.
    if (argc == 1 || (argc == 2 && needsArguments(app, argv[1]))) {
        std::fputs(helpText(app, argc == 1 ? "" : argv[1]).c_str(), stderr);
        return kUsageExit;
    }
    try {
        app.parse(argc, argv);
    } catch (const CLI::CallForHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForAllHelp& e) {
        return app.exit(e);
    } catch (const CLI::CallForVersion& e) {
        return app.exit(e);
    } catch (const CLI::ParseError& e) {
        // The help of the command being parsed, where there is one: `join --fps x` sees `segue join --help`.
        const std::vector<CLI::App*> chosen = app.get_subcommands();
        const std::string help = chosen.empty() ? "segue --help" : "segue " + chosen.front()->get_name() + " --help";
        std::fprintf(stderr, "segue: %s (see %s)\n", e.what(), help.c_str());
        return kUsageExit;
    }
    try {
        if (app.got_subcommand("help")) {
            std::fputs(helpText(app, helpTopic).c_str(), stdout);
        } else if (app.got_subcommand("render")) {
            segue::parseSize(size, renderOptions.width, renderOptions.height);
            printPaths(segue::runRender(renderOptions));
        } else if (app.got_subcommand("pictures")) {
            printPaths(writeBuiltinPictures(picturesOptions));
        } else if (app.got_subcommand("effects")) {
            std::fputs((segue::describeEffects() + segue::describeEasings()).c_str(), stdout);
        } else if (app.got_subcommand("preview")) {
            segue::parseSize(previewSize, previewOptions.width, previewOptions.height);
            segue::runPreview(previewOptions);
        } else if (app.got_subcommand("play")) {
            segue::parseSize(playSize, playOptions.width, playOptions.height);
            segue::runPlay(playOptions);
        } else if (app.got_subcommand("bench")) {
            segue::parseSize(benchSize, benchOptions.width, benchOptions.height);
            segue::runBench(benchOptions);
        } else if (app.got_subcommand("slideshow") || app.got_subcommand("join")) {
            slideshowOptions.command = app.got_subcommand("join") ? "join" : "slideshow";
            segue::parseSize(slideshowSize, slideshowOptions.width, slideshowOptions.height);
            segue::runSlideshow(slideshowOptions);
        }
    } catch (const segue::UsageError& e) {
        std::fprintf(stderr, "segue: %s\n", e.what());
        return kUsageExit;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "segue: %s\n", e.what());
        return 1;
    }
    return 0;
}
