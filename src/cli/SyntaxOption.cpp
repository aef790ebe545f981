#include "SyntaxOption.h"

#include <CLI/CLI.hpp>

namespace quendrel::cli {

namespace {

constexpr std::string_view kLegacy = "legacy";
constexpr std::string_view kV7 = "v7";

const CLI::Validator kSyntaxValidator(
    [](std::string &name) {
        return name == kLegacy || name == kV7
                   ? std::string()
                   : "'" + name + "' is not a syntax this program writes (legacy or v7)";
    },
    "", "syntax");

} // namespace

void AddSyntaxOption(CLI::App &command, std::string &name) {
    name = kLegacy;
    command
        .add_option("--syntax", name,
                    "legacy: the window's lines, byte for byte; v7: the same for RouterOS v7, with field "
                    "texts quoted and checked")
        ->type_name("NAME")
        ->capture_default_str()
        ->check(kSyntaxValidator);
}

Syntax SyntaxNamed(std::string_view name) { return name == kV7 ? Syntax::V7 : Syntax::Legacy; }

} // namespace quendrel::cli
