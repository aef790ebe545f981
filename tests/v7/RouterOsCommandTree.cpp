#include "RouterOsCommandTree.h"

#include <fstream>
#include <sstream>
#include <stdexcept>
#include <vector>

namespace quendrel::v7test {

std::string JoinWords(const std::string &menu, std::string_view word) {
    return menu.empty() ? std::string(word) : menu + " " + std::string(word);
}

namespace {

std::vector<std::string> Words(std::string_view text) {
    std::vector<std::string> words;
    std::istringstream in{std::string(text)};
    for (std::string word; in >> word;) words.push_back(word);
    return words;
}

} // namespace

CommandTree CommandTree::FromText(std::string_view text) {
    CommandTree tree;
    tree.menus_.insert("");
    std::istringstream lines{std::string(text)};
    int number = 0;
    for (std::string line; std::getline(lines, line);) {
        ++number;
        if (line.empty() || line[0] == '#') continue;
        const auto colon = line.find(':');
        const auto path = colon == std::string::npos ? std::vector<std::string>{}
                                                     : Words(std::string_view(line).substr(0, colon));
        if (path.empty()) {
            throw std::runtime_error("command tree line " + std::to_string(number) +
                                     " is not \"menu... command: parameter...\": " + line);
        }
        std::string menu;
        for (std::size_t i = 0; i + 1 < path.size(); ++i) {
            menu = JoinWords(menu, path[i]);
            tree.menus_.insert(menu);
        }
        auto &parameters = tree.commands_[JoinWords(menu, path.back())];
        for (auto &parameter : Words(std::string_view(line).substr(colon + 1))) {
            parameters.insert(std::move(parameter));
        }
    }
    return tree;
}

CommandTree CommandTree::FromFile(const std::string &path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw std::runtime_error("cannot read the command tree " + path);
    std::ostringstream text;
    text << file.rdbuf();
    return FromText(text.str());
}

bool CommandTree::IsMenu(const std::string &menu) const { return menus_.count(menu) != 0; }

bool CommandTree::IsCommand(const std::string &menu, std::string_view command) const {
    return Parameters(menu, command) != nullptr;
}

const std::set<std::string> *CommandTree::Parameters(const std::string &menu,
                                                     std::string_view command) const {
    const auto found = commands_.find(JoinWords(menu, command));
    return found == commands_.end() ? nullptr : &found->second;
}

} // namespace quendrel::v7test
