#pragma once

#include <string>

#include "tools/segue/commands/command.h"

namespace segue {

// `slideshow`, or `join` under its own name: the same command and options, whose help,
// messages and progress line each say the name they were called by.
Command addSlideshowCommand(CLI::App& app, const std::string& name, const std::string& description);

}  // namespace segue
