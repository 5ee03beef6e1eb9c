/*
 * Runs the segue command line: each command registers itself with the parser and gives back a
 * Command, which pairs its parser entry with the work to run. Parsing comes first and settles
 * help, version and bad arguments; only then does the chosen command run. Failures are told on
 * stderr, and the exit code separates bad usage (2) from other failures (1).
 */
#include <CLI/CLI.hpp>

#include <cstdio>
#include <exception>
#include <memory>
#include <string>
#include <vector>

#include "segue/segue.h"
#include "tools/segue/base/errors.h"
#include "tools/segue/commands/bench.h"
#include "tools/segue/commands/command_line.h"
#include "tools/segue/commands/effects.h"
#include "tools/segue/commands/help.h"
#include "tools/segue/commands/pictures.h"
#include "tools/segue/commands/play.h"
#include "tools/segue/commands/preview.h"
#include "tools/segue/commands/render.h"
#include "tools/segue/commands/slideshow.h"

namespace {

constexpr int kUsageExit = 2;

// A command run with no arguments at all that cannot run without some.
bool needsArguments(CLI::App& app, const std::string& name) {
    // The empty filter lists every registered subcommand; without an argument the call would list
    // only the parsed ones, and nothing is parsed yet.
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
    app.formatter(std::make_shared<segue::SegueFormatter>());
    // Exactly one subcommand must be given, so the loop over commands at the end runs one of them.
    app.require_subcommand(1);
    app.set_version_flag("--version", std::string("segue ") + segue_version());
    const std::vector<segue::Command> commands = {
        segue::addEffectsCommand(app),
        segue::addRenderCommand(app),
        segue::addPicturesCommand(app),
        segue::addPreviewCommand(app),
        segue::addPlayCommand(app),
        segue::addBenchCommand(app),
        segue::addSlideshowCommand(app, "slideshow",
                                   "Write a video of pictures and clips with a transition between each two"),
        segue::addSlideshowCommand(app, "join",
                                   "Join video clips and pictures into one video with a transition between each two"),
        segue::addHelpCommand(app),
    };
    app.name(argv[0]);  // as parse() names it, for the help printed before parsing
    // Nothing to do is bad usage: the help goes where errors go, with the usage exit code.
    if (argc == 1 || (argc == 2 && needsArguments(app, argv[1]))) {
        std::fputs(segue::helpText(app, argc == 1 ? "" : argv[1]).c_str(), stderr);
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
        for (const segue::Command& command : commands)
            if (command.app->parsed()) command.run();
    } catch (const segue::UsageError& e) {
        std::fprintf(stderr, "segue: %s\n", e.what());
        return kUsageExit;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "segue: %s\n", e.what());
        return 1;
    }
    return 0;
}
