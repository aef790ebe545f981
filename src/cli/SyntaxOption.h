#pragma once

#include <string>
#include <string_view>

namespace CLI {
class App;
}

// Which RouterOS console syntax a subcommand writes: the window's lines as they
// have always been, or the same lines for routers running RouterOS v7.
namespace quendrel::cli {

enum class Syntax { Legacy, V7 };

// Registers `--syntax legacy|v7` on `command`; `name` receives the name given,
// "legacy" when none is. Any other name is a usage error.
void AddSyntaxOption(CLI::App &command, std::string &name);

// The syntax named `name`, one the option has accepted.
Syntax SyntaxNamed(std::string_view name);

} // namespace quendrel::cli
