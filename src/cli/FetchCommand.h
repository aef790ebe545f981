#pragma once

#include "Subcommand.h"

namespace quendrel::cli {

// `fetch NAME|URL...`: each named source or URL into the cache, checked
// whole, and its file's path printed, one a line, for scripts that want the
// file itself.
Subcommand AddFetchCommand(CLI::App &program);

} // namespace quendrel::cli
