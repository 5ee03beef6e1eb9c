/*
 * Adds the help command and finds the text it prints. An empty topic gives segue's own help, a
 * command's name gives that command's, and anything else throws UsageError listing the commands
 * there are.
 */
#include "tools/segue/commands/help.h"

#include <cstdio>
#include <memory>
#include <vector>

#include "tools/segue/base/errors.h"
#include "tools/segue/commands/command_line.h"

namespace segue {

Command addHelpCommand(CLI::App& app) {
    // Shared with the callback, because CLI11 writes to it and the callback reads it after this
    // function has returned.
    auto topic = std::make_shared<std::string>();
    CLI::App* help = app.add_subcommand("help", "Print this help, or a command's: segue help COMMAND");
    help->add_option("command", *topic, "The command whose help to print");
    return {help, [&app, topic] { std::fputs(helpText(app, *topic).c_str(), stdout); }};
}

std::string helpText(CLI::App& app, const std::string& topic) {
    // Asked of the formatter, not of the apps: once a command is parsed, CLI11 gives its
    // help for segue's.
    if (topic.empty()) return app.get_formatter()->make_help(&app, app.get_name(), CLI::AppFormatMode::Normal);
    // An empty filter returns all subcommands, not just the parsed ones.
    for (CLI::App* command : app.get_subcommands({})) {
        // check_name also accepts an alias; the heading then shows the word the user typed.
        if (command->get_name() == topic || command->check_name(topic)) {
            return command->get_formatter()->make_help(command, app.get_name() + " " + topic,
                                                       CLI::AppFormatMode::Normal);
        }
    }
    std::string names;
    const std::vector<CLI::App*> commands = app.get_subcommands({});
    for (size_t i = 0; i < commands.size(); ++i) {
        // Joins the names as "a, b and c".
        names += (i == 0 ? "" : i + 1 == commands.size() ? " and " : ", ") + commands[i]->get_name();
    }
    throw UsageError("help " + topic + ": no such command (the commands: " + names + ")");
}

}  // namespace segue
