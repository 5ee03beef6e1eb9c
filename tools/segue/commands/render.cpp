/*
 * Draws frames of one effect at given times into a work surface in memory and writes them out, one
 * file per frame or a single file for the last. runRender checks the options, fills the surfaces,
 * runs one Transition over the times and keeps a copy of the work memory after each. Normally a
 * frame builds on the ones before it, so times must not decrease; frames drawn alone may come in
 * any order. Encoding is finished for all outputs before the first is written, so an error up to
 * that point writes none of them.
 */
#include "tools/segue/commands/render.h"

#include <memory>

#include "tools/segue/base/errors.h"
#include "tools/segue/base/output_file.h"
#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/names.h"
#include "tools/segue/effects/parameters.h"
#include "tools/segue/effects/surface_format.h"
#include "tools/segue/effects/transition.h"
#include "tools/segue/media/surface_io.h"

namespace segue {

namespace {

// Finding this text in the output path is what switches runRender from a single file to one file
// per frame.
constexpr std::string_view kFramePlaceholder = "{ms}";

// Replaces only the first placeholder: "out/{ms}.png" with "400" gives "out/400.png", and a second
// {ms} would stay as it is. A path without one comes back unchanged, which is how the single
// output keeps its name.
std::string withFrameName(const std::string& pattern, const std::string& name) {
    std::string path = pattern;
    const size_t at = path.find(kFramePlaceholder);
    if (at != std::string::npos) path.replace(at, kFramePlaceholder.size(), name);
    return path;
}

// Runs on the path as typed, with any {ms} still in it. Putting a frame's name in place of {ms}
// leaves the ending alone, so one check of the extension covers every file.
void checkOutputPath(const std::string& path) {
    if (path.empty()) throw UsageError("--out is required");
    const bool png = path.size() >= 4 && (path.ends_with(".png") || path.ends_with(".PNG"));
    if (!png && !hasRawExtension(path)) throw UsageError("--out " + path + ": must end in .png or .raw");
    checkWritable(path, "--out " + path);
}

}  // namespace

// Equal neighbours pass: 100,100,400 is accepted, while 100,400,300 is refused at 300. Starting at
// the second entry lets an empty list or a single time through without a comparison.
void checkFrameTimes(const std::vector<uint32_t>& times) {
    for (size_t i = 1; i < times.size(); ++i) {
        if (times[i] < times[i - 1]) {
            throw UsageError("--at: " + std::to_string(times[i]) + " after " + std::to_string(times[i - 1]) +
                             ": frames are drawn in increasing time, each building on the ones before");
        }
    }
}

// The options are checked before any surface is allocated or picture loaded, so bad usage is
// reported cheaply. The order from there on matters: draw, copy the last frame, finish, encode,
// write.
std::vector<std::string> runRender(const RenderOptions& options) {
    const segue_effect effect = effectNamed(options.effect);
    if (options.bitsPerPixel != 16 && options.bitsPerPixel != 32) {
        throw UsageError("--bpp " + std::to_string(options.bitsPerPixel) + ": must be 16 or 32");
    }
    checkOutputPath(options.outPath);
    checkEasing(options.easing);
    const bool perFrame = options.outPath.find(kFramePlaceholder) != std::string::npos;
    if (options.alone) {
        if (!options.workPath.empty())
            throw UsageError("--work: not with --alone, which starts from the outgoing picture");
        if (options.finalCopy)
            throw UsageError("--final: not with --alone, whose frames at or past the end are the incoming picture");
        // Without {ms} only the last frame is written. For frames that build on each other the
        // earlier times still shape that one, but frames drawn alone would simply be lost.
        if (options.frameTimes.size() > 1 && !perFrame) {
            throw UsageError("--out " + options.outPath + ": several --at times with --alone need {ms} in the name");
        }
    } else {
        checkFrameTimes(options.frameTimes);
    }
    // Widened to 64 bits before the multiplication, since a very large width times 4 would wrap in
    // 32 bits and could slip past the pitch check.
    const uint64_t rowBytes = uint64_t{options.width} * (options.bitsPerPixel / 8);
    // The default pitch goes through the same checks as a given one. For a width of 5 at 16 bits a
    // row takes 10 bytes: a pitch of 8 is too short, 10 is no multiple of 4, and 12 is the
    // smallest accepted.
    const uint32_t pitch = options.pitch != 0 ? options.pitch : defaultPitch(options.width, options.bitsPerPixel);
    if (pitch < rowBytes) {
        throw UsageError("--pitch " + std::to_string(pitch) + ": below the row's " + std::to_string(rowBytes) +
                         " bytes");
    }
    if (pitch % 4 != 0) throw UsageError("--pitch " + std::to_string(pitch) + ": must be a multiple of 4");
    // Limits each surface by itself, not their sum. Exactly 2^31 bytes still passes, such as a
    // pitch of 65536 with 32768 rows.
    if (uint64_t{pitch} * options.height > (uint64_t{1} << 31)) throw UsageError("the surfaces would be too large");
    const segue_params params = resolveParams(effect, options.width, options.height, options.parameters);

    // All the surfaces here get the same size, depth and pitch, so the one format handed to the
    // transition describes each of them.
    FrameBuffer work(options.width, options.height, options.bitsPerPixel, pitch);
    Transition transition(params, formatOf(work));
    transition.setEasing(options.easing);
    FrameBuffer from(options.width, options.height, options.bitsPerPixel, pitch);
    FrameBuffer to(options.width, options.height, options.bitsPerPixel, pitch);
    loadSurface(options.fromPath, from);
    loadSurface(options.toPath, to);
    // The work surface needs a picture before the first draw, because an effect may paint only
    // what changed and leave the rest showing.
    loadSurface(options.workPath.empty() ? options.fromPath : options.workPath, work);

    // Each frame's work surface as it stood once the frame was drawn.
    std::vector<std::vector<uint8_t>> frames;
    for (const uint32_t time : options.frameTimes) {
        if (options.alone) {
            transition.drawAlone(time, from.pixels(), to.pixels(), work.pixels());
        } else {
            transition.draw(time, from.pixels(), to.pixels(), work.pixels());
        }
        // This has to be a copy, as the next draw paints into the same work memory. Memory use
        // therefore grows by one whole surface for each time listed.
        frames.push_back(work.memory());
    }
    // Taken before finish, which puts the incoming picture into the work surface.
    const std::vector<uint8_t> lastFrame = work.memory();
    if (options.finalCopy) transition.finish(to.pixels(), work.pixels());

    std::vector<std::pair<std::string, std::vector<uint8_t>>> outputs;
    FrameBuffer result(options.width, options.height, options.bitsPerPixel, pitch);
    // The kept frames are bare bytes, so they are put into a surface that supplies the size and
    // pitch for encoding. Their length fits because they come from a surface built with the same
    // arguments.
    auto encode = [&](const std::string& name, const std::vector<uint8_t>& memory) {
        result.memory() = memory;
        outputs.emplace_back(withFrameName(options.outPath, name), encodeSurface(options.outPath, result));
    };
    if (perFrame) {
        // Times 100,400 with "f-{ms}.png" give f-100.png and f-400.png, and --final adds
        // f-final.png. A repeated time gives the same path twice, so the later frame replaces the
        // earlier file.
        for (size_t i = 0; i < frames.size(); ++i) encode(std::to_string(options.frameTimes[i]), frames[i]);
        if (options.finalCopy) encode("final", work.memory());
    } else {
        // The name is empty because the path has no placeholder to put it in.
        encode("", options.finalCopy ? work.memory() : lastFrame);
    }
    std::vector<std::string> written;
    // If a write fails here, the files written before it remain.
    for (const auto& [path, bytes] : outputs) {
        writeFileAtomically(path, bytes);
        written.push_back(path);
    }
    return written;
}

// The parser fills the shared options after this function has returned, and the callback holds
// them until it runs. The size starts out empty, but --size is required, so parseSize has text to
// read.
Command addRenderCommand(CLI::App& app) {
    auto options = std::make_shared<RenderOptions>();
    auto size = std::make_shared<std::string>();
    CLI::App* render = app.add_subcommand("render", "Render frames exactly as a plug-in draws them at the given times");
    render->add_option("effect", options->effect, "Effect: " + effectList())->required();
    render->add_option("--from", options->fromPath, "Outgoing picture (PNG, JPEG, WebP, TIFF or .raw surface memory)")
        ->required();
    render->add_option("--to", options->toPath, "Incoming picture (PNG, JPEG, WebP, TIFF or .raw surface memory)")
        ->required();
    render->add_option("--work", options->workPath, "Work surface on entry (default: the outgoing picture)");
    render
        ->add_option("--size", *size,
                     "Surface size WIDTHxHEIGHT, " + kSideLimit + "; a picture must be this size upright")
        ->required();
    render->add_option("--bpp", options->bitsPerPixel, "Bits per pixel: 16 (RGB565) or 32")
        ->required()
        ->check(bitsPerPixel());
    render
        ->add_option("--pitch", options->pitch,
                     "Bytes from one row to the next in all surfaces (default: the row's bytes)")
        ->check(anyWholeNumber());
    addParameterOptions(render, options->parameters);
    // Only the form of each number is checked here. Whether the order matters depends on --alone,
    // which may come later on the command line, so runRender decides that.
    render
        ->add_option("--at", options->frameTimes,
                     "Elapsed milliseconds of successive frames in increasing order, e.g. 100,400,500; "
                     "each frame builds on the ones before (the clock and the split draw only what changed)")
        ->delimiter(',')
        ->check(anyWholeNumber())
        ->required();
    addEasingOption(render, options->easing);
    render->add_flag("--final", options->finalCopy, "End as the call does: copy the incoming picture into work");
    render->add_flag("--alone", options->alone,
                     "Draw each --at time on its own (any order, repeats allowed): what the frames of every "
                     "millisecond up to it leave on the outgoing picture; not with --work or --final");
    render->add_option("--out", options->outPath, "Output .png or .raw; {ms} in the name writes one file per frame")
        ->required();
    return {render, [options, size] {
                parseSize(*size, options->width, options->height);
                printPaths(runRender(*options));
            }};
}

}  // namespace segue
