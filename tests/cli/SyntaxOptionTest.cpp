// `--syntax legacy|v7` on every subcommand: legacy is the window's bytes, v7
// the RouterOS v7 lines, whose refusals are errors of their own.
#include "CliRunner.h"
#include "RouteScript.h"
#include "RouterOsV7.h"
#include "ScriptInputs.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace quendrel;
using quendrel::cli_test::RunCli;

namespace {

std::size_t Occurrences(std::string_view text, std::string_view piece) {
    std::size_t count = 0;
    for (auto pos = text.find(piece); pos != std::string_view::npos; pos = text.find(piece, pos + piece.size())) {
        ++count;
    }
    return count;
}

const std::vector<std::string> kSubcommands = {"queue", "arp", "mac", "nat", "routes"};

TEST(SyntaxOption, V7DefaultsPrintTheV7Lines) {
    const ScriptInputs d;
    const struct {
        std::vector<std::string> arguments;
        std::string literal;
        std::string built;
    } cases[] = {
        {{"queue", "--syntax", "v7"},
         ":for qos from=1 to=253 do={/queue simple add name=(\"A\" . $qos) target=(\"192.168.0.\" . $qos) "
         "max-limit=1200000/1600000}",
         v7::BuildQueueLoop(d.startip, d.endip, d.pc, d.ip, d.down, d.up)},
        {{"arp", "--syntax=v7"}, ":foreach mymac in=[/ip arp find dynamic=yes] do={/ip arp add copy-from=$mymac}",
         v7::BuildArpBinding()},
        {{"mac", "--syntax", "v7"}, "/interface ethernet set [find name=\"lan\"] mac-address=AA:BB:CC:DD:EE:FF",
         v7::BuildMacChange(d.lan, d.mac)},
        {{"nat", "--syntax", "v7"},
         "/ip firewall nat add chain=dstnat dst-address=222.222.222.222 protocol=tcp dst-port=80 action=dst-nat "
         "to-addresses=192.168.0.251 to-ports=80",
         v7::BuildPortMapping(d.wip, d.tcp, d.wport, d.nip, d.nport)},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.out, c.literal + "\n");
        EXPECT_EQ(run.out, c.built + "\n");
        EXPECT_EQ(run.err, "");
    }
}

TEST(SyntaxOption, LegacyIsTheDefault) {
    for (const auto &subcommand : kSubcommands) {
        SCOPED_TRACE(subcommand);
        const auto plain = RunCli({subcommand});
        const auto legacy = RunCli({subcommand, "--syntax", "legacy"});
        EXPECT_EQ(legacy.status, 0);
        EXPECT_EQ(legacy.err, "");
        EXPECT_TRUE(legacy.out == plain.out) << "--syntax legacy differs from the default";
        EXPECT_FALSE(legacy.out == RunCli({subcommand, "--syntax", "v7"}).out);
    }
}

TEST(SyntaxOption, V7FieldsAreQuotedNotCopied) {
    const auto run = RunCli({"queue", "--syntax", "v7", "--pc", "a\"b$c", "--ip", "10.0.0", "--start", "2", "--end",
                             "100", "--down", "512", "--up", "256"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, ":for qos from=2 to=100 do={/queue simple add name=(\"a\\\"b\\$c\" . $qos) "
                       "target=(\"10.0.0.\" . $qos) max-limit=2048000/4096000}\n");
    EXPECT_EQ(run.err, "");
}

TEST(SyntaxOption, V7RouteScriptTakesGatewayEncodingAndOutputFile) {
    const std::string script = v7::BuildRouteScript();
    const auto plain = RunCli({"routes", "--syntax", "v7"});
    EXPECT_EQ(plain.status, 0);
    EXPECT_TRUE(plain.out == script) << "differs from the core's v7 script";

    const auto withGateway = RunCli({"routes", "--syntax", "v7", "--gateway", "10.0.0.1"});
    EXPECT_EQ(withGateway.status, 0);
    EXPECT_EQ(Occurrences(withGateway.out, kGatewayPlaceholder), 0u);
    EXPECT_EQ(Occurrences(withGateway.out,
                          " gateway=10.0.0.1 check-gateway=ping scope=255 target-scope=10 disabled=no\r\n"),
              313u);

    const auto utf8 = RunCli({"routes", "--syntax", "v7", "--encoding", "utf-8"});
    EXPECT_EQ(utf8.status, 0);
    EXPECT_EQ(Occurrences(utf8.out, " gateway=网通网关 check-gateway=ping"), 313u);

    char pattern[] = "/tmp/quendrel-cli-v7-XXXXXX";
    ASSERT_NE(::mkdtemp(pattern), nullptr);
    const std::filesystem::path file = std::filesystem::path(pattern) / "cnc-v7.rsc";
    EXPECT_EQ(RunCli({"routes", "--syntax", "v7", "-o", file.string()}).status, 0);
    std::ifstream in(file, std::ios::binary);
    EXPECT_TRUE(std::string(std::istreambuf_iterator<char>(in), {}) == script) << "the file differs";
    std::filesystem::remove_all(pattern);
}

// The window's line takes any text; the v7 line refuses what the router
// would, and says so on standard error with nothing on standard output.
TEST(SyntaxOption, RefusedV7FieldFailsWithItsMessage) {
    const struct {
        std::vector<std::string> fields;
        std::string message;
    } cases[] = {
        {{"queue", "--start", "300"}, "quendrel-cli: start: '300' is not an integer from 0 to 255\n"},
        {{"queue", "--start", "9", "--end", "1"}, "quendrel-cli: start: '9' is greater than end '1'\n"},
        {{"queue", "--ip", "192.168"},
         "quendrel-cli: ip: '192.168' is not three numbers from 0 to 255 joined by dots, such as 192.168.0 (the "
         "loop adds the host number)\n"},
        {{"mac", "--mac", "01:00:5E:00:00:01"},
         "quendrel-cli: mac: '01:00:5E:00:00:01' is a multicast address (its first octet is odd); an interface "
         "needs a unicast one\n"},
        {{"nat", "--protocol", "TCP"},
         "quendrel-cli: protocol: 'TCP' is neither a protocol name RouterOS knows (such as tcp or udp, in lower "
         "case) nor a protocol number from 0 to 255\n"},
        {{"nat", "--nport", "0"},
         "quendrel-cli: nport: '0' is not a port from 1 to 65535 or a range of them such as 8000-8080\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.fields));
        auto arguments = c.fields;
        arguments.insert(arguments.begin() + 1, {"--syntax", "v7"});
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, c.message);
        EXPECT_EQ(RunCli(c.fields).status, 0) << "the legacy line takes it";
    }
    const auto badFigure = RunCli({"queue", "--syntax", "v7", "--down", "abc"});
    EXPECT_EQ(badFigure.status, 1);
    EXPECT_EQ(badFigure.out, "");
    EXPECT_EQ(badFigure.err, "'abc' is not a valid integer value.\n");
}

TEST(SyntaxOption, UnknownSyntaxIsAUsageError) {
    for (const auto &subcommand : kSubcommands) {
        for (const std::vector<std::string> &option :
             {std::vector<std::string>{"--syntax", "bogus"}, {"--syntax", "V7"}, {"--syntax"}}) {
            auto arguments = option;
            arguments.insert(arguments.begin(), subcommand);
            SCOPED_TRACE(testing::PrintToString(arguments));
            const auto run = RunCli(arguments);
            EXPECT_EQ(run.status, 2);
            EXPECT_EQ(run.out, "");
            EXPECT_TRUE(run.err.starts_with("quendrel-cli: ")) << run.err;
            EXPECT_NE(run.err.find("--syntax"), std::string::npos) << run.err;
            EXPECT_TRUE(run.err.ends_with("Try 'quendrel-cli " + subcommand + " --help' for more information.\n"))
                << run.err;
        }
    }
    EXPECT_NE(RunCli({"queue", "--syntax", "bogus"}).err.find("'bogus' is not a syntax this program writes"),
              std::string::npos);
}

TEST(SyntaxOption, HelpNamesIt) {
    for (const auto &subcommand : kSubcommands) {
        SCOPED_TRACE(subcommand);
        const auto run = RunCli({subcommand, "--help"});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find("--syntax"), std::string::npos);
        EXPECT_NE(run.out.find("v7"), std::string::npos);
    }
}

} // namespace
