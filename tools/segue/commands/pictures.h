#pragma once

#include "tools/segue/commands/command.h"

namespace segue {

// segue pictures: its options and help, and what runs it.
Command addPicturesCommand(CLI::App& app);

}  // namespace segue
