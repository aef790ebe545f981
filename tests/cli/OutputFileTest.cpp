// `-o FILE` takes a large list in pieces: the file holds exactly what
// standard output gets, and a write that fails in the middle leaves the old
// file and nothing else.

#include "CliRunner.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>

using namespace quendrel::test_files;
using quendrel::cli_test::RunCli;
using quendrel::cli_test::RunSettings;
namespace fs = std::filesystem;

namespace {

TEST(OutputFile, LargeListIsWholeOrTheOldFileStays) {
    TemporaryDirectory directory("cli-output");
    const fs::path input = directory.Path() / "input.txt";
    const fs::path output = directory.Path() / "list.rsc";
    std::string addresses;
    char line[32];
    for (unsigned group = 0; group <= 0xFFFF; ++group) {
        std::snprintf(line, sizeof line, "2001:db8:%x::1\n", group);
        addresses += line;
    }
    WriteFile(input, addresses);
    const std::vector<std::string> arguments = {"prefixes",       "--from", input.string(), "--family", "ipv6",
                                                "--as",           "address-list",           "--list", "big"};
    const auto toStandardOutput = RunCli(arguments);
    ASSERT_EQ(toStandardOutput.status, 0) << toStandardOutput.err;
    // Several of the pieces the list is handed on in, so that a limit at half
    // its size falls after some of them were written.
    ASSERT_GT(toStandardOutput.out.size(), std::size_t{3} << 20);

    std::vector<std::string> toFile = arguments;
    toFile.insert(toFile.end(), {"-o", output.string()});
    WriteFile(output, "the old list\r\n");
    RunSettings halfTheRoom;
    halfTheRoom.fileSizeLimit = toStandardOutput.out.size() / 2;
    const auto stopped = RunCli(toFile, halfTheRoom);
    EXPECT_EQ(stopped.status, 1);
    EXPECT_EQ(stopped.err, "quendrel-cli: cannot write '" + output.string() + "': File too large\n");
    EXPECT_EQ(ReadFile(output), "the old list\r\n");
    EXPECT_EQ(Entries(directory.Path()), (std::set<std::string>{"input.txt", "list.rsc"}));

    const auto written = RunCli(toFile);
    EXPECT_EQ(written.status, 0) << written.err;
    EXPECT_EQ(written.out, "");
    EXPECT_TRUE(ReadFile(output) == toStandardOutput.out) << "the file is not what standard output got";
    EXPECT_EQ(Entries(directory.Path()), (std::set<std::string>{"input.txt", "list.rsc"}));
}

} // namespace
