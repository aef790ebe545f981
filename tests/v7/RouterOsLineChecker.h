#pragma once

#include "RouterOsCommandTree.h"

#include <string>
#include <string_view>
#include <vector>

// Reads RouterOS console text the way the console tokenises it and checks it
// against the command tree: every menu path and command exists, and every
// `name=` parameter exists for its command. It descends into `do={...}`
// blocks, `[...]` subcommands (run in the menu of the command around them,
// or for a console command such as `:do`, in the script's menu)
// `(...)` expressions and bare `{...}` blocks. A bare menu path ("/ip route") moves the menu for
// the lines after it, as in a script.
//
// Limits, by design:
// - `find` and `print` filter by item properties that the tree does not
//   list, so their `name=` filters are not checked, only the command itself.
// - Unnamed arguments are not checked: the tree does not say which
//   parameters may be given without a name.
// - Strings must be plain literals: an unescaped `$` (variable substitution),
//   an unescaped `?` (the console's help key) or a raw control byte inside a
//   string is reported, since a line from this program never needs them.
// - `do=[...]` is reported: the console runs a `[...]` once, before the
//   command, so it cannot be a loop's body.
namespace quendrel::v7test {

struct CheckResult {
    std::vector<std::string> problems; // empty when the text passes
    std::vector<std::string> strings;  // the value of every string literal, in order
    std::string menu;                  // the menu after the text
};

CheckResult CheckConsoleText(const CommandTree &tree, std::string_view text,
                             const std::string &menu = "");

} // namespace quendrel::v7test
