#pragma once

#include <map>
#include <set>
#include <string>
#include <string_view>

// RouterOS's own command tree, as far as the reduced extract in this folder
// holds it: which menus exist, which commands each menu has, and the
// parameters of each command. Menus are written as their words joined by
// blanks ("ip firewall nat"); the root menu is "".
namespace quendrel::v7test {

class CommandTree {
public:
    // Reads the extract's line format: "menu... command: parameter...".
    // Raises std::runtime_error naming the line when one is malformed.
    static CommandTree FromText(std::string_view text);
    static CommandTree FromFile(const std::string &path);

    bool IsMenu(const std::string &menu) const;
    bool IsCommand(const std::string &menu, std::string_view command) const;
    // nullptr when the command is unknown.
    const std::set<std::string> *Parameters(const std::string &menu, std::string_view command) const;

private:
    std::set<std::string> menus_;
    std::map<std::string, std::set<std::string>, std::less<>> commands_; // key: JoinWords(menu, command)
};

// "ip firewall" + "nat" -> "ip firewall nat"; "" + "for" -> "for".
std::string JoinWords(const std::string &menu, std::string_view word);

} // namespace quendrel::v7test
