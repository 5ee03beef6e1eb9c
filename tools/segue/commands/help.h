#pragma once

#include <string>

#include "tools/segue/commands/command.h"

namespace segue {

// segue help [COMMAND]: segue's help, or a command's.
Command addHelpCommand(CLI::App& app);

// What `segue help [COMMAND]` prints, and `segue COMMAND` alone for a command that needs
// arguments: that command's help, or segue's.
std::string helpText(CLI::App& app, const std::string& topic);

}  // namespace segue
