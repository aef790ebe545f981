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

namespace quendrel::cli {

namespace {

const std::string kLineSyntaxHelp =
    "v7 (the default): the line for routers running RouterOS v7, field texts quoted and checked; "
    "legacy: the window's line byte for byte, for older RouterOS";

const std::string kFigureHelp =
    " in kilobytes a second (the window's K); the router gets bits a second, this times 8000. "
    "A 32-bit integer: with v7 (the default) plain decimal digits, not negative, 0 for no limit; with legacy "
    "also hexadecimal after $ or 0x, as the window reads it";

// A field's text is taken exactly as given, blanks, signs and all: the builders
// decide what it means, as they do for the window.
void AddFieldOption(CLI::App &command, const std::string &name, std::string &field, const std::string &typeName,
                    const std::string &description) {
    command.add_option(name, field, description)->type_name(typeName)->capture_default_str();
}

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

} // namespace

Subcommand AddQueueCommand(CLI::App &program) {
    auto options = std::make_shared<LineOptions>();
    auto *fields = &options->fields;
    auto *command = program.add_subcommand(
        "queue", "Print a :for loop that adds a simple queue (bandwidth limit) for every host number of a range.");
    AddFieldOption(*command, "--ip", fields->ip, "PREFIX", "address prefix of the hosts, without its final dot");
    AddFieldOption(*command, "--pc", fields->pc, "NAME", "prefix of the queue names");
    AddFieldOption(*command, "--start", fields->startip, "N", "first host number");
    AddFieldOption(*command, "--end", fields->endip, "N", "last host number");
    AddFieldOption(*command, "--down", fields->down, "KBYTES", "download limit" + kFigureHelp);
    AddFieldOption(*command, "--up", fields->up, "KBYTES", "upload limit" + kFigureHelp);
    AddSyntaxOptions(*command, options->syntax, kLineSyntaxHelp,
                     "print instead the line that removes the queues the loop adds for the same --start, --end "
                     "and --pc");
    return {command, [options] { return PrintBuiltLine(ConsoleLine::Queue, *options); }};
}

Subcommand AddArpCommand(CLI::App &program) {
    auto *command = program.add_subcommand(
        "arp", "Print a :foreach loop that turns every dynamic ARP entry into a static one (batch MAC binding); "
               "the v7 loop tags the entries it adds with a comment.");
    auto options = std::make_shared<LineOptions>();
    AddSyntaxOptions(*command, options->syntax,
                     "v7 (the default): the loop for routers running RouterOS v7, tagging the entries it adds "
                     "with a comment; legacy: the window's line byte for byte, for older RouterOS",
                     "print instead the line that removes the entries the v7 loop adds, found by their comment");
    return {command, [options] { return PrintBuiltLine(ConsoleLine::Arp, *options); }};
}

Subcommand AddMacCommand(CLI::App &program) {
    auto options = std::make_shared<LineOptions>();
    auto *fields = &options->fields;
    auto *command =
        program.add_subcommand("mac", "Print the command that sets the MAC address of an Ethernet interface.");
    AddFieldOption(*command, "--lan", fields->lan, "INTERFACE", "name of the Ethernet interface");
    AddFieldOption(*command, "--mac", fields->mac, "ADDRESS", "its new MAC address");
    AddSyntaxOptions(*command, options->syntax, kLineSyntaxHelp,
                     "print instead the line that gives --lan back its factory MAC address");
    return {command, [options] { return PrintBuiltLine(ConsoleLine::Mac, *options); }};
}

Subcommand AddNatCommand(CLI::App &program) {
    auto options = std::make_shared<LineOptions>();
    auto *fields = &options->fields;
    auto *command = program.add_subcommand(
        "nat", "Print a destination-NAT rule that maps an external address and port to an internal one.");
    AddFieldOption(*command, "--wip", fields->wip, "ADDRESS", "external address");
    AddFieldOption(*command, "--wport", fields->wport, "PORT", "external port");
    AddFieldOption(*command, "--nip", fields->nip, "ADDRESS", "internal address");
    AddFieldOption(*command, "--nport", fields->nport, "PORT", "internal port");
    AddFieldOption(*command, "--protocol", fields->tcp, "NAME", "protocol");
    AddSyntaxOptions(*command, options->syntax, kLineSyntaxHelp,
                     "print instead the line that removes the rule with every property this line gives");
    return {command, [options] { return PrintBuiltLine(ConsoleLine::Nat, *options); }};
}

} // namespace quendrel::cli
