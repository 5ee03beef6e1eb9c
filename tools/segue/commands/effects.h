#pragma once

#include "tools/segue/commands/command.h"

namespace segue {

// segue effects: what each effect takes, and the timing curves.
Command addEffectsCommand(CLI::App& app);

}  // namespace segue
