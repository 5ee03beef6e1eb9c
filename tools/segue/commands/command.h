#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace segue {

// One of segue's commands as the command line holds it: its subcommand, and what runs
// it once that is the one parsed (its options then hold what was given).
struct Command {
    CLI::App* app = nullptr;
    std::function<void()> run;
};

}  // namespace segue
