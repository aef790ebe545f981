#include "CommandTreeFixture.h"

namespace quendrel::v7test {

const CommandTree &V7Tree() {
    static const CommandTree tree = CommandTree::FromFile(QUENDREL_V7_COMMAND_TREE);
    return tree;
}

CheckResult CheckV7(std::string_view text, const std::string &menu) {
    return CheckConsoleText(V7Tree(), text, menu);
}

std::string ProblemsText(const CheckResult &result) {
    std::string text;
    for (const auto &problem : result.problems) text += problem + "\n";
    return text;
}

} // namespace quendrel::v7test
