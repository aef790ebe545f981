#pragma once

#include <optional>

namespace CLI {
class App;
}

namespace quendrel::cli {

// Parses the command line into `program`'s options. Returns the exit status
// when the program is to stop here: after printing the help or the version
// (0, or 1 if standard output cannot be written) or after reporting a usage
// error (2). Returns nullopt when the chosen subcommand is to run.
std::optional<int> ParseCommandLine(CLI::App &program, int argc, const char *const *argv);

} // namespace quendrel::cli
