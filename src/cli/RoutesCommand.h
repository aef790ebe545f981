#pragma once

#include "Subcommand.h"

// The subcommand that writes the stored route script, to standard output or to
// a file, optionally with the gateway filled in and re-encoded as UTF-8.
namespace quendrel::cli {

Subcommand AddRoutesCommand(CLI::App &program);

} // namespace quendrel::cli
