#include "CliRunner.h"
#include "routeros/LegacyLines.h"
#include "routeros/FieldTexts.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

using namespace quendrel;
using quendrel::cli_test::RunCli;

namespace {

// `--syntax legacy` keeps the window's lines, byte for byte.
TEST(LineCommands, LegacyDefaultsPrintTheWindowsLines) {
    const FieldTexts d;
    const struct {
        std::string command;
        std::string literal;
        std::string built;
    } cases[] = {
        {"queue",
         ":for qos from 1 to 253 do={/queue simple add name=(A . $qos) dst-address=(192.168.0. . $qos) "
         "max-limit=1600000/1200000 interface=all disabled=no}",
         legacy::BuildQueueLoop(d.startip, d.endip, d.pc, d.ip, d.down, d.up)},
        {"arp", ":foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]",
         legacy::BuildArpBinding()},
        {"mac", "/ interface ethernet set lan mac-address=AA:BB:CC:DD:EE:FF", legacy::BuildMacChange(d.lan, d.mac)},
        {"nat",
         "/ ip firewall nat add chain=dstnat dst-address=(222.222.222.222) protocol=tcp dst-port=80 "
         "to-addresses=(192.168.0.251) to-ports=80 action=dst-nat comment=\"\"",
         legacy::BuildPortMapping(d.wip, d.tcp, d.wport, d.nip, d.nport)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.command);
        const auto run = RunCli({c.command, "--syntax", "legacy"});
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.literal + "\n");
        EXPECT_EQ(run.out, c.built + "\n");
        EXPECT_EQ(run.err, "");
    }
}

std::string QueueLine(const FieldTexts &f) {
    return legacy::BuildQueueLoop(f.startip, f.endip, f.pc, f.ip, f.down, f.up);
}
std::string MacLine(const FieldTexts &f) { return legacy::BuildMacChange(f.lan, f.mac); }
std::string NatLine(const FieldTexts &f) { return legacy::BuildPortMapping(f.wip, f.tcp, f.wport, f.nip, f.nport); }

using S = FieldTexts;

// The window's defaults with some fields changed.
FieldTexts With(std::initializer_list<std::pair<std::string FieldTexts::*, std::string>> changes) {
    FieldTexts fields;
    for (const auto &[field, text] : changes) fields.*field = text;
    return fields;
}

// Values reach the builders exactly as typed: blanks, leading "-", empty
// texts, quotes and non-ASCII bytes included; the last of a repeated option wins.
TEST(LineCommands, OptionValuesPassThroughUnchanged) {
    const struct {
        std::vector<std::string> arguments;
        FieldTexts fields;
        std::string (*line)(const FieldTexts &);
    } cases[] = {
        {{"queue", "--ip", "10.0.0", "--pc", "PC", "--start", "5", "--end", "9", "--down", "512", "--up", "256"},
         With({{&S::ip, "10.0.0"},
               {&S::pc, "PC"},
               {&S::startip, "5"},
               {&S::endip, "9"},
               {&S::down, "512"},
               {&S::up, "256"}}),
         QueueLine},
        {{"queue", "--pc", ""}, With({{&S::pc, ""}}), QueueLine},
        {{"queue", "--pc=", "--ip=x"}, With({{&S::pc, ""}, {&S::ip, "x"}}), QueueLine},
        {{"queue", "--down", " 200", "--up", "+200"}, With({{&S::down, " 200"}, {&S::up, "+200"}}), QueueLine},
        {{"queue", "--down=-5"}, With({{&S::down, "-5"}}), QueueLine},
        {{"queue", "--down", "-5", "--up", "$C8"}, With({{&S::down, "-5"}, {&S::up, "$C8"}}), QueueLine},
        {{"queue", "--pc=-x", "--start", " a b ", "--end", ""},
         With({{&S::pc, "-x"}, {&S::startip, " a b "}, {&S::endip, ""}}),
         QueueLine},
        {{"queue", "--ip", "a", "--ip", "b"}, With({{&S::ip, "b"}}), QueueLine},
        {{"mac", "--lan", "ether1", "--mac", "00:11:22:33:44:55"},
         With({{&S::lan, "ether1"}, {&S::mac, "00:11:22:33:44:55"}}),
         MacLine},
        {{"mac", "--lan", "网卡 \"1\"", "--mac="}, With({{&S::lan, "网卡 \"1\""}, {&S::mac, ""}}), MacLine},
        {{"nat", "--wip", "1.2.3.4", "--wport", "8080", "--nip", "10.0.0.2", "--nport", "80", "--protocol", "udp"},
         With({{&S::wip, "1.2.3.4"}, {&S::wport, "8080"}, {&S::nip, "10.0.0.2"}, {&S::nport, "80"}, {&S::tcp, "udp"}}),
         NatLine},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        auto arguments = c.arguments;
        arguments.insert(arguments.begin() + 1, {"--syntax", "legacy"});
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.line(c.fields) + "\n");
        EXPECT_EQ(run.err, "");
    }
    // The builders are trusted above; this pins one figure down independently.
    EXPECT_NE(RunCli({"queue", "--syntax=legacy", "--down=-5"}).out.find(" max-limit=-40000/1200000 "),
              std::string::npos);
}

// Either syntax: the window's message, after the program's name and the
// option of the figure; `down` is read first.
TEST(LineCommands, RejectedBandwidthFigureFailsWithTheConversionMessage) {
    const struct {
        std::vector<std::string> arguments;
        std::string message;
    } cases[] = {
        {{"queue", "--down", "abc"}, "quendrel-cli: --down: 'abc' is not a valid integer value.\n"},
        {{"queue", "--down", "abc", "--up", "xyz"}, "quendrel-cli: --down: 'abc' is not a valid integer value.\n"},
        {{"queue", "--down", "1", "--up", "x"}, "quendrel-cli: --up: 'x' is not a valid integer value.\n"},
        {{"queue", "--up", "200 "}, "quendrel-cli: --up: '200 ' is not a valid integer value.\n"},
        {{"queue", "--down="}, "quendrel-cli: --down: '' is not a valid integer value.\n"},
        {{"queue", "--down", "2147483648"}, "quendrel-cli: --down: '2147483648' is not a valid integer value.\n"},
    };
    for (const std::string syntax : {"v7", "legacy"}) {
        for (const auto &c : cases) {
            auto arguments = c.arguments;
            arguments.push_back("--syntax=" + syntax);
            SCOPED_TRACE(testing::PrintToString(arguments));
            const auto run = RunCli(arguments);
            EXPECT_EQ(run.status, 1);
            EXPECT_EQ(run.out, "");
            EXPECT_EQ(run.err, c.message);
        }
    }
}

} // namespace
