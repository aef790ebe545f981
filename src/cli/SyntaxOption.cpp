#include "SyntaxOption.h"

#include "text/AsciiCase.h"

#include <CLI/CLI.hpp>

namespace quendrel::cli {

namespace {

constexpr std::string_view kLegacy = "legacy";
constexpr std::string_view kV7 = "v7";

const CLI::Validator kSyntaxValidator(
    [](std::string &name) {
        const std::string lower = AsciiLower(name);
        return lower == kLegacy || lower == kV7
                   ? std::string()
                   : "'" + name + "' is not a syntax this program writes (v7 or legacy)";
    },
    "", "syntax");

} // namespace

LineSyntax SyntaxChoice::Chosen() const { return AsciiLower(name) == kLegacy ? LineSyntax::Legacy : LineSyntax::V7; }

void AddSyntaxOptions(CLI::App &command, SyntaxChoice &choice, const std::string &syntaxHelp,
                      const std::string &undoHelp) {
    choice.name = kV7;
    command.add_option("--syntax", choice.name, syntaxHelp)
        ->type_name("NAME")
        ->capture_default_str()
        ->check(kSyntaxValidator);
    command.add_flag("--undo", choice.undo, undoHelp + " (v7 only)");
    // Runs once the subcommand's options are all read, so the order in which
    // the two were given does not matter; a ParseError here is reported as
    // any other usage error.
    command.callback([&choice] {
        if (choice.undo && choice.Chosen() == LineSyntax::Legacy) {
            throw CLI::ValidationError("--undo", "the legacy lines have no undo line; it needs --syntax v7");
        }
    });
}

} // namespace quendrel::cli
