#pragma once

#include "RouterOsCommandTree.h"
#include "RouterOsLineChecker.h"

#include <string>
#include <string_view>

namespace quendrel::v7test {

// RouterOS 7.24's command tree as committed in this folder, read once.
const CommandTree &V7Tree();

// CheckConsoleText against V7Tree().
CheckResult CheckV7(std::string_view text, const std::string &menu = "");

// The problems of `result`, one per line, for failure messages.
std::string ProblemsText(const CheckResult &result);

} // namespace quendrel::v7test
