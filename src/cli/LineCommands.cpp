#include "LineCommands.h"

#include "CommandBuilders.h"
#include "ConsoleOutput.h"
#include "ExitStatus.h"
#include "IntegerConversion.h"
#include "ScriptInputs.h"

#include <CLI/CLI.hpp>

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

} // namespace

Subcommand AddQueueCommand(CLI::App &program) {
    auto fields = std::make_shared<ScriptInputs>();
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
    return {command, [fields] {
                std::string line;
                try {
                    line = BuildQueueLoop(fields->startip, fields->endip, fields->pc, fields->ip, fields->down,
                                          fields->up);
                } catch (const ConversionError &error) {
                    WriteErrorLine(std::string(error.what()) + ".");
                    return kExitFailure;
                }
                return PrintLine(line);
            }};
}

Subcommand AddArpCommand(CLI::App &program) {
    auto *command = program.add_subcommand(
        "arp", "Print a :foreach loop that turns every dynamic ARP entry into a static one (batch MAC binding).");
    return {command, [] { return PrintLine(BuildArpBinding()); }};
}

Subcommand AddMacCommand(CLI::App &program) {
    auto fields = std::make_shared<ScriptInputs>();
    auto *command =
        program.add_subcommand("mac", "Print the command that sets the MAC address of an Ethernet interface.");
    AddFieldOption(*command, "--lan", fields->lan, "INTERFACE", "name of the Ethernet interface");
    AddFieldOption(*command, "--mac", fields->mac, "ADDRESS", "its new MAC address");
    return {command, [fields] { return PrintLine(BuildMacChange(fields->lan, fields->mac)); }};
}

Subcommand AddNatCommand(CLI::App &program) {
    auto fields = std::make_shared<ScriptInputs>();
    auto *command = program.add_subcommand(
        "nat", "Print a destination-NAT rule that maps an external address and port to an internal one.");
    AddFieldOption(*command, "--wip", fields->wip, "ADDRESS", "external address");
    AddFieldOption(*command, "--wport", fields->wport, "PORT", "external port");
    AddFieldOption(*command, "--nip", fields->nip, "ADDRESS", "internal address");
    AddFieldOption(*command, "--nport", fields->nport, "PORT", "internal port");
    AddFieldOption(*command, "--protocol", fields->tcp, "NAME", "protocol");
    return {command, [fields] {
                return PrintLine(BuildPortMapping(fields->wip, fields->tcp, fields->wport, fields->nip, fields->nport));
            }};
}

} // namespace quendrel::cli
