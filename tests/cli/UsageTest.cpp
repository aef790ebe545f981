#include "CliRunner.h"
#include "DeviceNodes.h"
#include "ProjectInfo.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstring>

using quendrel::cli_test::RunCli;

namespace {

TEST(Usage, HelpDescribesProgramAndSubcommands) {
    const struct {
        std::vector<std::string> arguments;
        std::vector<std::string> mentions;
    } cases[] = {
        {{"--help"}, {"Usage: quendrel-cli", "queue", "arp", "mac", "nat", "routes", "--version"}},
        {{"queue", "--help"},
         {"Usage: quendrel-cli queue", "--ip", "192.168.0", "--pc", "--start", "--end", "--down", "200", "--up",
          "150"}},
        {{"arp", "-h"}, {"Usage: quendrel-cli arp"}},
        {{"mac", "--help"}, {"--lan", "--mac", "AA:BB:CC:DD:EE:FF"}},
        {{"nat", "--help"}, {"--wip", "--wport", "--nip", "--nport", "--protocol", "tcp"}},
        {{"routes", "--help"}, {"-o,--output", "--gateway", "--encoding", "cp936", "utf-8"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(run.err, "");
        for (const auto &mention : c.mentions) EXPECT_NE(run.out.find(mention), std::string::npos) << mention;
    }
}

TEST(Usage, VersionNamesTheProgram) {
    const auto run = RunCli({"--version"});
    EXPECT_EQ(run.status, 0);
    EXPECT_EQ(run.out, std::string("quendrel-cli ") + quendrel::kVersion + "\n");
    EXPECT_EQ(run.err, "");
}

// One line saying what is wrong, one pointing to the right --help, exit 2.
TEST(Usage, ErrorsSayWhatIsWrongAndPointToHelp) {
    const struct {
        std::vector<std::string> arguments;
        std::string mention;
        std::string command;
    } cases[] = {
        {{}, "A command is required", "quendrel-cli"},
        {{"bogus"}, "Unknown command: bogus", "quendrel-cli"},
        {{"--bogus"}, "--bogus", "quendrel-cli"},
        {{"queue", "--bogus"}, "--bogus", "quendrel-cli queue"},
        {{"queue", "--pc"}, "--pc", "quendrel-cli queue"},
        {{"queue", "extra"}, "extra", "quendrel-cli queue"},
        {{"queue", "arp"}, "arp", "quendrel-cli queue"},
        {{"arp", "--ip", "10.0.0"}, "--ip", "quendrel-cli arp"},
        {{"mac", "--version"}, "--version", "quendrel-cli mac"},
        {{"routes", "-o"}, "output", "quendrel-cli routes"},
        {{"routes", "--encoding", "latin1"}, "latin1", "quendrel-cli routes"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(testing::PrintToString(c.arguments));
        const auto run = RunCli(c.arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        const auto firstEnd = run.err.find('\n');
        ASSERT_NE(firstEnd, std::string::npos) << run.err;
        const std::string first = run.err.substr(0, firstEnd);
        EXPECT_TRUE(first.starts_with("quendrel-cli: ")) << first;
        EXPECT_NE(first.find(c.mention), std::string::npos) << first;
        EXPECT_EQ(run.err.substr(firstEnd + 1), "Try '" + c.command + " --help' for more information.\n");
    }
}

// A full disk under standard output is an error, not a silent success.
TEST(Usage, FailedWriteToStandardOutputIsReported) {
    const quendrel::test_files::TemporaryDirectory directory("usage-full");
    const auto full = directory.Path() / "full";
    if (const auto why = quendrel::test_files::MakeDeviceNode(full, quendrel::test_files::kFullDevice)) {
        GTEST_SKIP() << "no private full device: " << *why;
    }
    quendrel::cli_test::RunSettings toFullDevice;
    toFullDevice.stdoutPath = full.string();
    for (const auto &arguments : std::vector<std::vector<std::string>>{
             {"queue"}, {"arp"}, {"mac"}, {"nat"}, {"routes", "--gateway", "ether1"}, {"--help"}, {"--version"}}) {
        SCOPED_TRACE(testing::PrintToString(arguments));
        const auto run = RunCli(arguments, toFullDevice);
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.err,
                  std::string("quendrel-cli: cannot write to standard output: ") + std::strerror(ENOSPC) + "\n");
    }
}

} // namespace
