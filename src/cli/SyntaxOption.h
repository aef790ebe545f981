#pragma once

#include "routeros/LineChoice.h"

#include <string>
#include <string_view>

namespace CLI {
class App;
}

// Which RouterOS console syntax a subcommand writes, and whether it writes the
// line itself or the line that takes it back.
namespace quendrel::cli {

struct SyntaxChoice {
    std::string name; // as given, in any case; accepted by the option
    bool undo = false;
    LineSyntax Chosen() const;
};

// Registers on `command` `--syntax legacy|v7` (read without regard to case,
// v7 when not given; any other name is a usage error) described by
// `syntaxHelp`, and the flag `--undo` described by `undoHelp`. Only v7 lines
// have undo lines, so `--undo` with `--syntax legacy` is a usage error.
void AddSyntaxOptions(CLI::App &command, SyntaxChoice &choice, const std::string &syntaxHelp,
                      const std::string &undoHelp);

} // namespace quendrel::cli
