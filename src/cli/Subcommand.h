#pragma once

#include <functional>

namespace CLI {
class App;
}

namespace quendrel::cli {

// One subcommand: its options are registered on `command`, and `run` does its
// work once the command line has been parsed, returning the exit status.
struct Subcommand {
    CLI::App *command = nullptr;
    std::function<int()> run;
};

} // namespace quendrel::cli
