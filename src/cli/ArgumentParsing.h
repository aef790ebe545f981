#pragma once

#include <optional>
#include <string_view>

namespace CLI {
class App;
}

namespace quendrel::cli {

// Parses the command line into `program`'s options. Returns the exit status
// when the program is to stop here: after printing the help or the version
// (0, or 1 if standard output cannot be written) or after reporting a usage
// error (2). Returns nullopt when the chosen subcommand is to run.
std::optional<int> ParseCommandLine(CLI::App &program, int argc, const char *const *argv);

// Whether option `name` ("--gateway") was given on `command`'s command line,
// whatever its value; the one way the subcommands ask.
bool OptionGiven(const CLI::App &command, std::string_view name);

} // namespace quendrel::cli
