#include "LineCommands.h"

#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "SyntaxOption.h"

#include "routeros/FieldTexts.h"
#include "routeros/LineChoice.h"
#include "text/Refusals.h"

#include <CLI/CLI.hpp>

#include <memory>
#include <string>
#include <vector>

namespace quendrel::cli {

namespace {

const std::string kLineSyntaxHelp =
    "v7 (the default): the line for routers running RouterOS v7, field texts quoted and checked; "
    "legacy: the window's line byte for byte, for older RouterOS";

const std::string kFigureHelp =
    " in kilobytes a second (the window's K); the router gets bits a second, this times 8000. "
    "A 32-bit integer: with v7 (the default) plain decimal digits, not negative, 0 for no limit; with legacy "
    "also hexadecimal after $ or 0x, as the window reads it";

int PrintLine(const std::string &line) { return WriteStandardOutput(line + "\n") ? kExitSuccess : kExitFailure; }

// A subcommand's fields and its choice of syntax.
struct LineOptions {
    FieldTexts fields;
    SyntaxChoice syntax;
};

// Prints the line the options ask for, or reports why there is none, naming
// the option of the refused field: a bandwidth figure in the window's words,
// any other field in the v7 builders' own.
int PrintBuiltLine(ConsoleLine line, const LineOptions &options) {
    std::string text;
    try {
        text = BuildConsoleLine(line, options.syntax.Chosen(), options.syntax.undo, options.fields);
    } catch (const NotANumber &error) {
        if (error.Field().empty()) throw;
        ReportOptionError(error.Field(), error.what() + std::string("."));
        return kExitFailure;
    } catch (const FieldRefused &error) {
        ReportOptionError(error.Field(), error.Reason());
        return kExitFailure;
    }
    return PrintLine(text);
}

// A subcommand that prints one line: its fields as options, then its syntax
// and undo options.
struct LineCommand {
    struct FieldOption {
        const char *name;
        std::string FieldTexts::*field;
        const char *typeName;
        std::string description;
    };
    ConsoleLine line;
    const char *name;
    const char *description;
    std::vector<FieldOption> fields;
    std::string syntaxHelp;
    const char *undoHelp;
};

Subcommand AddLineCommand(CLI::App &program, const LineCommand &definition) {
    auto options = std::make_shared<LineOptions>();
    auto *command = program.add_subcommand(definition.name, definition.description);
    for (const auto &field : definition.fields) {
        // A field's text is taken exactly as given, blanks, signs and all: the
        // builders decide what it means, as they do for the window.
        command->add_option(field.name, options->fields.*field.field, field.description)
            ->type_name(field.typeName)
            ->capture_default_str();
    }
    AddSyntaxOptions(*command, options->syntax, definition.syntaxHelp, definition.undoHelp);
    return {command, [options, line = definition.line] { return PrintBuiltLine(line, *options); }};
}

} // namespace

Subcommand AddQueueCommand(CLI::App &program) {
    return AddLineCommand(
        program, {ConsoleLine::Queue,
                  "queue",
                  "Print a :for loop that adds a simple queue (bandwidth limit) for every host number of a range.",
                  {{"--ip", &FieldTexts::ip, "PREFIX", "address prefix of the hosts, without its final dot"},
                   {"--pc", &FieldTexts::pc, "NAME", "prefix of the queue names"},
                   {"--start", &FieldTexts::startip, "N", "first host number"},
                   {"--end", &FieldTexts::endip, "N", "last host number"},
                   {"--down", &FieldTexts::down, "KBYTES", "download limit" + kFigureHelp},
                   {"--up", &FieldTexts::up, "KBYTES", "upload limit" + kFigureHelp}},
                  kLineSyntaxHelp,
                  "print instead the line that removes the queues the loop adds for the same --start, --end "
                  "and --pc"});
}

Subcommand AddArpCommand(CLI::App &program) {
    return AddLineCommand(
        program, {ConsoleLine::Arp,
                  "arp",
                  "Print a :foreach loop that turns every dynamic ARP entry into a static one (batch MAC binding); "
                  "the v7 loop tags the entries it adds with a comment.",
                  {},
                  "v7 (the default): the loop for routers running RouterOS v7, tagging the entries it adds "
                  "with a comment; legacy: the window's line byte for byte, for older RouterOS",
                  "print instead the line that removes the entries the v7 loop adds, found by their comment"});
}

Subcommand AddMacCommand(CLI::App &program) {
    return AddLineCommand(program, {ConsoleLine::Mac,
                                     "mac",
                                     "Print the command that sets the MAC address of an Ethernet interface.",
                                     {{"--lan", &FieldTexts::lan, "INTERFACE", "name of the Ethernet interface"},
                                      {"--mac", &FieldTexts::mac, "ADDRESS", "its new MAC address"}},
                                     kLineSyntaxHelp,
                                     "print instead the line that gives --lan back its factory MAC address"});
}

Subcommand AddNatCommand(CLI::App &program) {
    return AddLineCommand(
        program, {ConsoleLine::Nat,
                  "nat",
                  "Print a destination-NAT rule that maps an external address and port to an internal one.",
                  {{"--wip", &FieldTexts::wip, "ADDRESS", "external address"},
                   {"--wport", &FieldTexts::wport, "PORT", "external port"},
                   {"--nip", &FieldTexts::nip, "ADDRESS", "internal address"},
                   {"--nport", &FieldTexts::nport, "PORT", "internal port"},
                   {"--protocol", &FieldTexts::tcp, "NAME", "protocol"}},
                  kLineSyntaxHelp,
                  "print instead the line that removes the rule with every property this line gives"});
}

} // namespace quendrel::cli
