/*
 * Renders each chosen effect to an animated WebP and a PNG contact sheet, held in memory until the
 * end. runPreview checks the options, settles parameters and duration for each effect, loads one
 * pair of pictures for all of them, and then renders effect after effect. Each rendering plays the
 * effect twice through separate transitions, once at the animation's times and once at the
 * sheet's. Planning comes before loading and rendering before writing, so an effect that is
 * refused or fails leaves no preview files behind.
 */
#include "tools/segue/commands/preview.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>

#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/animation_times.h"
#include "tools/segue/media/picture_pair.h"
#include "tools/segue/commands/contact_sheet.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/base/progress_line.h"
#include "tools/segue/media/resample.h"
#include "tools/segue/effects/surface_format.h"
#include "tools/segue/media/surface_io.h"
#include "tools/segue/media/webp_animation.h"

namespace segue {

namespace {

// The --fps help and its validator below spell out the same 1 to 120, so a change here has to be
// made there too.
constexpr uint32_t kMaxFps = 120;
// Limits the effect alone: the two rests come on top, so the longest animation runs 60000 + 2 *
// 500 = 61000 ms. It also keeps the durations far inside the range of the int they are cast to.
constexpr uint32_t kMaxPreviewMs = 60000;
// The widest and tallest animated WebP.
constexpr uint32_t kMaxWebpSide = 16383;
// The animation rests this long on the outgoing picture before the effect and on the
// incoming one after it, so that a looping preview shows where it starts and ends.
constexpr int kRestMs = 500;

// What is settled about an effect before any picture is loaded. The duration is the one a
// Transition reported for these parameters, from 1 to kMaxPreviewMs.
struct PlannedEffect {
    std::string name;
    segue_params params;
    uint32_t durationMs;
};

// The encoded bytes of both files of one effect; the name becomes the stem of their file names.
struct RenderedPreview {
    std::string name;
    std::vector<uint8_t> animation;
    std::vector<uint8_t> sheet;
};

// For a single name the result of effectNamed is dropped: the call is made for its check alone,
// and planEffect looks the effect up again for its value.
std::vector<std::string> chosenEffects(const std::string& choice) {
    if (choice == "all") return effectNames();
    effectNamed(choice);
    return {choice};
}

// The format of pictures of that size, for a transition asked its duration before any
// surface is made.
segue_format formatForSize(uint32_t width, uint32_t height, uint32_t bitsPerPixel) {
    return segue_format{width, height, bitsPerPixel, defaultPitch(width, bitsPerPixel)};
}

// Builds a short-lived Transition only to ask how long the effect lasts with these parameters,
// which takes a format but no pixels. The errors name the effect because with "all" the user named
// none, and one effect out of range stops the whole run.
PlannedEffect planEffect(const std::string& name, const PreviewOptions& options) {
    const segue_params params = resolveParams(effectNamed(name), options.width, options.height, options.parameters);
    const uint32_t duration =
        Transition(params, formatForSize(options.width, options.height, options.bitsPerPixel)).durationMs();
    if (duration == 0) throw UsageError(name + " with a duration of 0 ms: there is nothing to preview");
    if (duration > kMaxPreviewMs) {
        throw UsageError(name + " would last " + std::to_string(duration) + " ms; previews last at most " +
                         std::to_string(kMaxPreviewMs) + " ms");
    }
    return {name, params, duration};
}

// Draws the effect's frames at the listed times through a fresh transition. `onFrame`
// sees each frame, by index, and then the incoming picture the transition ends with,
// with index times.size().
void playAndWatch(const PlannedEffect& effect, const PicturePair& pictures, uint32_t bitsPerPixel,
                  const std::string& easing, const std::vector<uint32_t>& times,
                  const std::function<void(const Picture&, size_t)>& onFrame) {
    // The outgoing picture gives the size of all three surfaces, so both pictures must have the
    // same size; runPreview loads the pair with one width and height.
    const uint32_t width = pictures.from.width;
    const uint32_t height = pictures.from.height;
    FrameBuffer work(width, height, bitsPerPixel);
    FrameBuffer from(width, height, bitsPerPixel);
    FrameBuffer to(width, height, bitsPerPixel);
    pictureIntoSurface(pictures.from, from);
    pictureIntoSurface(pictures.to, to);
    // Where an effect does not draw, the work surface shows the outgoing picture.
    pictureIntoSurface(pictures.from, work);
    // The transition is told the layout of the work surface alone; from and to are built with the
    // same arguments, so that layout fits them as well.
    Transition transition(effect.params, formatOf(work));
    transition.setEasing(easing);
    // The same work surface goes through the whole loop and is not reset between frames, so each
    // frame is drawn over the one before and the times have to be taken in their listed order.
    for (size_t i = 0; i < times.size(); ++i) {
        transition.draw(times[i], from.pixels(), to.pixels(), work.pixels());
        onFrame(surfaceToPicture(work), i);
    }
    transition.finish(to.pixels(), work.pixels());
    onFrame(surfaceToPicture(work), times.size());
}

// Encodes the animation and the sheet from two separate plays of the effect, counting both in one
// progress total.
RenderedPreview renderPreview(const PlannedEffect& effect, const PicturePair& pictures, const PreviewOptions& options,
                              ProgressLine& progress) {
    const std::vector<uint32_t> frameTimes = animationTimes(effect.durationMs, options.fps);
    const std::vector<uint32_t> cellTimes = sheetTimes(effect.durationMs);
    // The 1 is the incoming picture that closes the animation. The sheet's play ends with it too
    // but does not report it, so 30 frame times and 12 cells make 43 steps, and report is called
    // 43 times.
    const size_t total = frameTimes.size() + 1 + cellTimes.size();
    size_t done = 0;
    auto report = [&] {
        ++done;
        progress.update("segue preview: " + effect.name + "  " + std::to_string(done) + "/" + std::to_string(total) +
                        " frames");
    };

    WebpAnimation animation(options.width, options.height);
    playAndWatch(effect, pictures, options.bitsPerPixel, options.easing, frameTimes,
                 [&](const Picture& frame, size_t index) {
                     // The first frame starts at 0, not at kRestMs, so it also fills the opening
                     // rest. With an effect of 1000 ms, a later frame at 400 ms starts at 900 and
                     // the incoming picture at 1500.
                     const int startMs = index == 0                   ? 0
                                         : index == frameTimes.size() ? kRestMs + static_cast<int>(effect.durationMs)
                                                                      : kRestMs + static_cast<int>(frameTimes[index]);
                     animation.addFrame(frame, startMs);
                     report();
                 });
    // The sheet's frames come from a call of their own: an effect that carries state
    // from frame to frame must see exactly the frames it shows.
    ContactSheet sheet(options.width, options.height);
    playAndWatch(effect, pictures, options.bitsPerPixel, options.easing, cellTimes,
                 [&](const Picture& frame, size_t index) {
                     // The closing call has the index cellTimes.size(), for which there is no
                     // time; without this test the lookup would read past the end of the list.
                     if (index < cellTimes.size()) {
                         sheet.addFrame(frame, cellTimes[index]);
                         report();
                     }
                 });
    // The animation is closed at the effect's duration plus both rests: 2000 for an effect of 1000
    // ms, which leaves the incoming picture, started at 1500, on show for the last 500 ms.
    RenderedPreview rendered{effect.name, animation.finish(2 * kRestMs + static_cast<int>(effect.durationMs)),
                             encodePng(sheet.picture())};
    progress.finish("segue preview: " + effect.name + "  " + std::to_string(frameTimes.size() + 1) + " frames over " +
                    std::to_string(effect.durationMs) + " ms");
    return rendered;
}

}  // namespace

// The depth and the frame rate are checked here as well as by the command line's validators, so
// the limits also hold for options filled in some other way.
void runPreview(const PreviewOptions& options) {
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    if (options.fps < 1 || options.fps > kMaxFps) {
        throw UsageError("--fps " + std::to_string(options.fps) + ": must be from 1 to " + std::to_string(kMaxFps));
    }
    if (options.outDir.empty()) throw UsageError("--out is required");
    checkEasing(options.easing);
    if (options.width > kMaxWebpSide || options.height > kMaxWebpSide) {
        throw UsageError("--size " + std::to_string(options.width) + "x" + std::to_string(options.height) +
                         ": an animated WebP is at most " + std::to_string(kMaxWebpSide) + " pixels a side");
    }
    std::vector<PlannedEffect> plan;
    // Every effect is planned before the first is rendered, so a bad parameter for the last one
    // shows up before any drawing time is spent.
    for (const std::string& name : chosenEffects(options.effect)) plan.push_back(planEffect(name, options));
    // Loaded once at the frame size; each play copies the pictures into surfaces of its own, so no
    // effect sees what another has drawn.
    const PicturePair pictures = loadPicturePair(options.fromPath, options.toPath, options.width, options.height);
    prepareOutputFolder(options.outDir);

    std::vector<RenderedPreview> previews;
    {
        // The block ends the progress line's life before the paths are printed.
        ProgressLine progress;
        for (const PlannedEffect& effect : plan) previews.push_back(renderPreview(effect, pictures, options, progress));
    }
    const std::filesystem::path folder(options.outDir);
    for (const RenderedPreview& preview : previews) {
        const std::string animationPath = (folder / (preview.name + ".webp")).string();
        const std::string sheetPath = (folder / (preview.name + "-sheet.png")).string();
        // The files are written one by one, not as a set: if a write throws, those of earlier
        // effects stay, and their paths have already been printed.
        writeFileAtomically(animationPath, preview.animation);
        writeFileAtomically(sheetPath, preview.sheet);
        std::printf("%s\n%s\n", animationPath.c_str(), sheetPath.c_str());
    }
}

// CLI11 keeps references to the option fields and fills them during parsing, after this function
// has returned. The shared pointers held by the returned callback keep those fields alive, so the
// Command must outlive the parse.
Command addPreviewCommand(CLI::App& app) {
    auto options = std::make_shared<PreviewOptions>();
    auto size = std::make_shared<std::string>("640x480");
    CLI::App* preview = app.add_subcommand("preview", "Write an animated WebP and a contact sheet of each effect");
    preview->add_option("effect", options->effect, "Effect: " + effectList() + ", or all")->required();
    preview->add_option("--from", options->fromPath,
                        "Outgoing picture, PNG, JPEG, WebP or TIFF (default: a built-in picture)");
    preview->add_option("--to", options->toPath,
                        "Incoming picture, PNG, JPEG, WebP or TIFF (default: a built-in picture)");
    preview
        ->add_option("--size", *size, "Frame size WIDTHxHEIGHT, each side 1 to 16383; pictures are scaled to cover it")
        ->capture_default_str();
    preview->add_option("--bpp", options->bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->capture_default_str()
        ->check(bitsPerPixel());
    addParameterOptions(preview, options->parameters);
    addEasingOption(preview, options->easing);
    preview->add_option("--fps", options->fps, "Frames per second of the animation, 1 to 120")
        ->capture_default_str()
        ->check(wholeNumber(1, 120, "frames a second"));
    preview->add_option("--out", options->outDir, "Folder for EFFECT.webp and EFFECT-sheet.png")->required();
    return {preview, [options, size] {
                // The size stays text until parsing is over; without this step the frames would be
                // 640 by 480 whatever --size says.
                parseSize(*size, options->width, options->height);
                runPreview(*options);
            }};
}

}  // namespace segue
