#include "LineCommands.h"

#include "CommandBuilders.h"
#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "IntegerConversion.h"
#include "RouterOsV7.h"
#include "ScriptInputs.h"
#include "SyntaxOption.h"

#include <CLI/CLI.hpp>

#include <functional>
#include <memory>
#include <string>

namespace quendrel::cli {

namespace {

// A field's text is taken exactly as given, blanks, signs and all: the builders
// decide what it means, as they do for the window.
void AddFieldOption(CLI::App &command, const std::string &name, std::string &field, const std::string &typeName,
                    const std::string &description) {
    command.add_option(name, field, description)->type_name(typeName)->capture_default_str();
}

int PrintLine(const std::string &line) { return WriteStandardOutput(line + "\n") ? kExitSuccess : kExitFailure; }

// Prints the line `build` makes, or reports why there is none: a refused
// bandwidth figure in the words the window uses, a field a v7 line refuses
// as the program's own error.
int PrintBuiltLine(const std::function<std::string()> &build) {
    std::string line;
    try {
        line = build();
    } catch (const ConversionError &error) {
        WriteErrorLine(std::string(error.what()) + ".");
        return kExitFailure;
    } catch (const v7::InvalidInput &error) {
        ReportError(error.what());
        return kExitFailure;
    }
    return PrintLine(line);
}

// The subcommand's choice of syntax, kept beside its fields.
struct LineOptions {
    ScriptInputs fields;
    std::string syntax;
    bool V7() const { return SyntaxNamed(syntax) == Syntax::V7; }
};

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
    AddFieldOption(*command, "--down", fields->down, "KBIT",
                   "download limit in K, a 32-bit integer (decimal, or hexadecimal after $ or 0x)");
    AddFieldOption(*command, "--up", fields->up, "KBIT",
                   "upload limit in K, a 32-bit integer (decimal, or hexadecimal after $ or 0x)");
    AddSyntaxOption(*command, options->syntax);
    return {command, [options] {
                const ScriptInputs &f = options->fields;
                return PrintBuiltLine([&] {
                    return options->V7() ? v7::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up)
                                         : BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up);
                });
            }};
}

Subcommand AddArpCommand(CLI::App &program) {
    auto *command = program.add_subcommand(
        "arp", "Print a :foreach loop that turns every dynamic ARP entry into a static one (batch MAC binding).");
    auto options = std::make_shared<LineOptions>();
    AddSyntaxOption(*command, options->syntax);
    return {command, [options] { return PrintLine(options->V7() ? v7::BuildArpBinding() : BuildArpBinding()); }};
}

Subcommand AddMacCommand(CLI::App &program) {
    auto options = std::make_shared<LineOptions>();
    auto *fields = &options->fields;
    auto *command =
        program.add_subcommand("mac", "Print the command that sets the MAC address of an Ethernet interface.");
    AddFieldOption(*command, "--lan", fields->lan, "INTERFACE", "name of the Ethernet interface");
    AddFieldOption(*command, "--mac", fields->mac, "ADDRESS", "its new MAC address");
    AddSyntaxOption(*command, options->syntax);
    return {command, [options] {
                const ScriptInputs &f = options->fields;
                return PrintBuiltLine(
                    [&] { return options->V7() ? v7::BuildMacChange(f.lan, f.mac) : BuildMacChange(f.lan, f.mac); });
            }};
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
    AddSyntaxOption(*command, options->syntax);
    return {command, [options] {
                const ScriptInputs &f = options->fields;
                return PrintBuiltLine([&] {
                    return options->V7() ? v7::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport)
                                         : BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport);
                });
            }};
}

} // namespace quendrel::cli
