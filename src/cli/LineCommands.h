#pragma once

#include "Subcommand.h"

// The subcommands that print one RouterOS console line, each the line of one of
// the window's buttons (by default in RouterOS v7 syntax), or the line that
// takes it back. Options are the window's fields, with its default texts.
namespace quendrel::cli {

Subcommand AddQueueCommand(CLI::App &program);
Subcommand AddArpCommand(CLI::App &program);
Subcommand AddMacCommand(CLI::App &program);
Subcommand AddNatCommand(CLI::App &program);

} // namespace quendrel::cli
