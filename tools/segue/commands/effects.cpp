/*
 * Adds the command that prints what each effect takes and the timing curves, the same text
 * addParameterOptions puts at the end of a command's help.
 */
#include "tools/segue/commands/effects.h"

#include <cstdio>
#include <string>

#include "tools/segue/commands/command_line.h"
#include "tools/segue/effects/easing.h"
#include "tools/segue/effects/parameters.h"

namespace segue {

Command addEffectsCommand(CLI::App& app) {
    CLI::App* effects = app.add_subcommand("effects", "List the effects, their parameters, defaults and valid ranges");
    return {effects, [] { std::fputs((describeEffects() + describeEasings()).c_str(), stdout); }};
}

}  // namespace segue
