// Option values as long as the system lets one argument be, through every
// subcommand. Linux refuses a single argument of 128 KiB or more
// (MAX_ARG_STRLEN) before any program starts, and quendrel-cli reads no option
// from a file, so values of 1 MiB and 16 MiB run only where the system takes
// them; elsewhere those cases are skipped with the reason.

#include "CliRunner.h"
#include "LargeFieldText.h"
#include "LinePieces.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <vector>

using quendrel::cli_test::CliPath;
using quendrel::cli_test::RunCli;
using quendrel::testsupport::LargeFieldText;
using quendrel::testsupport::LineMismatch;

extern char **environ;

namespace {

constexpr std::size_t kMostOneArgumentHolds = 128 * 1024 - 1; // MAX_ARG_STRLEN less the terminating zero
constexpr std::size_t kMiB = std::size_t{1} << 20;

// Whether the system starts quendrel-cli with one argument of `size` bytes.
bool SystemTakesArgumentOf(std::size_t size) {
    std::string program = CliPath(), command = "mac", option = "--lan", value(size, 'x');
    char *argv[] = {program.data(), command.data(), option.data(), value.data(), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Only whether it starts counts; what it prints has nowhere to go.
    posix_spawn_file_actions_addclose(&actions, 1);
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error == 0) {
        int status = 0;
        while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
    }
    return error == 0;
}

class LargeArguments : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override {
        if (!SystemTakesArgumentOf(Size())) {
            GTEST_SKIP() << "this system refuses a single argument of " << Size()
                         << " bytes (Linux: at most 128 KiB, MAX_ARG_STRLEN)";
        }
    }
    std::size_t Size() const { return GetParam(); }
};

TEST_P(LargeArguments, LegacyLinesKeepEveryValueWhole) {
    const std::size_t n = Size();
    const std::string ip = LargeFieldText('i', n), pc = LargeFieldText('p', n), start = LargeFieldText('s', n);
    const std::string end = LargeFieldText('e', n), down = std::string(n - 3, ' ') + "200";
    const std::string up = "$" + std::string(n - 3, '0') + "96";
    const std::string lan = LargeFieldText('l', n), mac = LargeFieldText('m', n);
    const std::string wip = LargeFieldText('w', n), wport = LargeFieldText('o', n), nip = LargeFieldText('n', n);
    const std::string nport = LargeFieldText('r', n), protocol = LargeFieldText('t', n);
    const struct {
        std::vector<std::string> arguments;
        std::initializer_list<std::string_view> pieces;
    } cases[] = {
        {{"queue", "--ip", ip, "--pc", pc, "--start", start, "--end", end, "--down", down, "--up", up},
         {":for qos from ", start, " to ", end, " do={/queue simple add name=(", pc, " . $qos) dst-address=(", ip,
          ". . $qos) max-limit=1600000/1200000 interface=all disabled=no}", "\n"}},
        {{"mac", "--lan", lan, "--mac", mac}, {"/ interface ethernet set ", lan, " mac-address=", mac, "\n"}},
        {{"nat", "--wip", wip, "--wport", wport, "--nip", nip, "--nport", nport, "--protocol", protocol},
         {"/ ip firewall nat add chain=dstnat dst-address=(", wip, ") protocol=", protocol, " dst-port=", wport,
          " to-addresses=(", nip, ") to-ports=", nport, " action=dst-nat comment=\"\"", "\n"}},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.front());
        auto arguments = c.arguments;
        arguments.insert(arguments.begin() + 1, {"--syntax", "legacy"});
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, 0);
        EXPECT_EQ(LineMismatch(run.out, c.pieces), "");
        EXPECT_EQ(run.err, "");
    }
}

// The v7 lines quote what they take and refuse an address that is none.
TEST_P(LargeArguments, V7LinesTakeOrRefuseAValueWhole) {
    const std::string value(Size(), 'x');
    for (const std::string command : {"queue", "mac"}) {
        SCOPED_TRACE(command);
        const auto run = RunCli({command, "--syntax", "v7", command == "queue" ? "--pc" : "--lan", value});
        EXPECT_EQ(run.status, 0);
        EXPECT_NE(run.out.find(value), std::string::npos) << "the value is not in the line whole";
        EXPECT_EQ(std::count(run.out.begin(), run.out.end(), '\n'), 1);
    }
    const auto refused = RunCli({"nat", "--syntax", "v7", "--wip", value});
    EXPECT_EQ(refused.status, 1);
    EXPECT_EQ(refused.out, "");
    EXPECT_TRUE(refused.err.starts_with("quendrel-cli: --wip: ")) << refused.err.substr(0, 200);
}

// Where a long value is a usage error, it is reported and nothing is written.
TEST_P(LargeArguments, RefusedValuesAreReportedAndWriteNothing) {
    const std::string value(Size(), 'x');
    const struct {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"arp", value}, 2},                 // arp takes no argument
        {{"routes", "--gateway", value}, 2}, // an interface name has at most 64 characters
        {{"routes", "--gateway", "ether1", "-o", value}, 1},        // no file name is that long
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.arguments.front() + " " + c.arguments[1]);
        const auto run = RunCli(c.arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_TRUE(run.err.starts_with("quendrel-cli: ")) << run.err.substr(0, 200);
    }
}

INSTANTIATE_TEST_SUITE_P(Sizes, LargeArguments, ::testing::Values(kMostOneArgumentHolds, kMiB, 16 * kMiB),
                         [](const auto &info) {
                             return info.param < kMiB ? std::string("MostOneArgumentHolds")
                                                      : std::to_string(info.param / kMiB) + "MiB";
                         });

} // namespace
