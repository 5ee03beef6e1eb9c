/*
 * Writes the two built-in pictures at a chosen size and prints their paths. The options live in a
 * shared object that CLI11 fills while parsing and the run callback reads afterwards.
 */
#include "tools/segue/commands/pictures.h"

#include <memory>
#include <string>
#include <vector>

#include "tools/segue/base/output_file.h"
#include "tools/segue/commands/command_line.h"
#include "tools/segue/media/builtin_pictures.h"
#include "tools/segue/media/picture.h"

namespace segue {

namespace {

struct PicturesOptions {
    // Kept as text until the command runs, when parseSize checks it.
    std::string size = "640x480";
    std::string outDir;
};

std::vector<std::string> writeBuiltinPictures(const PicturesOptions& options) {
    uint32_t width = 0;
    uint32_t height = 0;
    // Read before the folder is prepared, so a bad size leaves the disk untouched.
    parseSize(options.size, width, height);
    // Without this, an empty folder name would turn into "/outgoing.png" at the root.
    const std::string folder = options.outDir.empty() ? "." : options.outDir;
    prepareOutputFolder(folder);
    // The pictures are written one after the other, so a failure on the second leaves the first in
    // place.
    writeFileAtomically(folder + "/outgoing.png", encodePng(builtinOutgoingPicture(width, height)));
    writeFileAtomically(folder + "/incoming.png", encodePng(builtinIncomingPicture(width, height)));
    return {folder + "/outgoing.png", folder + "/incoming.png"};
}

}  // namespace

Command addPicturesCommand(CLI::App& app) {
    auto options = std::make_shared<PicturesOptions>();
    CLI::App* pictures = app.add_subcommand("pictures", "Write segue's two built-in pictures as PNG files");
    pictures->add_option("--size", options->size, "Picture size WIDTHxHEIGHT, " + kSideLimit)->capture_default_str();
    pictures->add_option("--out", options->outDir, "Folder for outgoing.png and incoming.png")->required();
    return {pictures, [options] { printPaths(writeBuiltinPictures(*options)); }};
}

}  // namespace segue
