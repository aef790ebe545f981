#pragma once

#include "Subcommand.h"

// The subcommand that builds a RouterOS route or address-list script (or a
// plain CIDR list) from RIR statistics and prefix lists.
namespace quendrel::cli {

Subcommand AddPrefixesCommand(CLI::App &program);

} // namespace quendrel::cli
