// BGP tables on the command line: tables of several kinds and compressions
// pooled and joined with a plain list, and every kind of bad data refused
// with its place, the output file untouched.

#include "CliRunner.h"
#include "Compressed.h"
#include "MrtBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

using namespace quendrel::test_files;
using namespace quendrel::mrt_bytes;
using quendrel::cli_test::RunCli;
using quendrel::cli_test::RunSettings;
using quendrel::compressed::Bzip2;
using quendrel::compressed::Gzip;
namespace fs = std::filesystem;

namespace {

std::string Route(std::uint32_t origin) { return OriginAttribute() + PathAttribute({{kAsSequence, {64500, origin}}}); }

const std::string kPeers = PeerIndexTable({{Ipv4(192, 0, 2, 1), 64500}}); // 33 bytes

// A table of `count` /24s under 100.0.0.0/8, each from AS 4134.
std::string LargeTable(int count) {
    std::string table = kPeers;
    for (int i = 0; i < count; ++i) {
        table += RibRecord(2, Ipv4(100, static_cast<std::uint8_t>(i >> 8), static_cast<std::uint8_t>(i), 0), 24,
                           {{0, Route(4134)}}, static_cast<std::uint32_t>(i));
    }
    return table;
}

class TablesCommandTest : public ::testing::Test {
protected:
    std::string Write(const std::string &name, std::string_view bytes) {
        WriteFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    TemporaryDirectory directory_{"cli-tables"};
    const fs::path &dir_ = directory_.Path();
};

TEST_F(TablesCommandTest, TablesOfEveryKindPoolThenJoinTheOtherSources) {
    std::string bview = kPeers;
    bview += RibRecord(2, Ipv4(36, 0, 0, 0), 10, {{0, Route(4134)}});
    bview += RibRecord(4, Ipv6(0x240e, 0), 20, {{0, Route(4134)}});
    const std::string mrt = Write("bview.20261212.0800", Gzip(SequenceNumbered(bview)));
    // A more-specific of another AS in the second table carves the first's block.
    const std::string pfx2as = Write("routeviews-pfx2as", Bzip2("36.0.0.0\t16\t9999\n58.16.0.0\t13\t4837_4808\n"));
    const std::string plain = Write("extra.txt", "192.0.2.0/24\n");
    const auto run = RunCli({"prefixes", "--from", mrt, "--from", pfx2as, "--from", plain, "--origin-as", "AS4134,as4808",
                             "--exclude", Write("mine.txt", "36.32.0.0/11\n"), "--family", "all"});
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.out, "36.1.0.0/16\n36.2.0.0/15\n36.4.0.0/14\n36.8.0.0/13\n36.16.0.0/12\n58.16.0.0/13\n192.0.2.0/24\n"
                       "240e::/20\n");
    EXPECT_EQ(run.err, "");

    RunSettings fromStandardInput;
    fromStandardInput.stdinPath = mrt;
    const auto piped = RunCli({"prefixes", "--from", "-", "--origin-as", "4134"}, fromStandardInput);
    EXPECT_EQ(piped.status, 0) << piped.err;
    EXPECT_EQ(piped.out, "36.0.0.0/10\n");
}

TEST_F(TablesCommandTest, RefusesBadTablesWithTheirPlaceAndWritesNothing) {
    const std::string rib = RibRecord(2, Ipv4(10, 0, 0, 0), 8, {{0, Route(4134)}});
    const std::string ribLength = std::to_string(rib.size() - 12);
    std::string cutEntry;
    Put32(cutEntry, 0);
    cutEntry += std::string("\x08\x0a\x00\x01\x00\x00", 6); // sequence, /8, 10, one entry, peer 0: no time after
    std::string longAttributes;
    Put32(longAttributes, 0);
    longAttributes += std::string("\x08\x0a\x00\x01\x00\x00\x00\x00\x00\x00\x00\xc8\x40\x01\x01\x00", 16);
    const std::string large = LargeTable(3000);
    const std::string gzip = Gzip(large);
    const std::string bzip2 = Bzip2(large);
    std::string damaged = gzip;
    damaged[gzip.size() / 2] = static_cast<char>(damaged[gzip.size() / 2] ^ 0x20);
    const std::string cut = ": the file is cut short (a download that did not finish?)";
    const struct {
        std::string bytes;
        std::string message; // after "quendrel-cli: FILE: "; "*" stands for a record and byte found by the reader
    } cases[] = {
        {kPeers + rib.substr(0, 5), "record 2 at byte 33: the data ends inside a record header (5 of 12 bytes)"},
        {kPeers + rib.substr(0, rib.size() - 3),
         "record 2 at byte 33: the record's length (" + ribLength + " bytes) runs past the end of the data (" +
             std::to_string(rib.size() - 15) + " bytes left)"},
        {kPeers + Record(13, 2, cutEntry), "record 2 at byte 33: the record is cut short: an entry's originated time "
                                           "needs 4 bytes, 0 left"},
        {kPeers + Record(13, 2, longAttributes),
         "record 2 at byte 33: an entry's attribute length (200 bytes) runs past the record (4 bytes left)"},
        {kPeers + RibRecord(2, Ipv4(10, 0, 0, 0), 33, {{0, Route(4134)}}), "record 2 at byte 33: prefix length 33 is over 32"},
        {TableDumpRecord(Ipv6(0x2001, 0xdb8), 129, Ipv6(0x2001, 0xdb8), 64500, Route(4134)),
         "record 1 at byte 0: prefix length 129 is over 128"},
        {kPeers + RibRecord(2, Ipv4(10, 0, 0, 0), 8, {{1, Route(4134)}}),
         "record 2 at byte 33: peer index 1 is not in the peer table (1 peer)"},
        {rib + kPeers, "record 1 at byte 0: a RIB record comes before any peer table (PEER_INDEX_TABLE)"},
        {kPeers + Record(13, 13, ""), "record 2 at byte 33: unknown record type 13 subtype 13; a routing table holds "
                                      "TABLE_DUMP (12) and TABLE_DUMP_V2 (13) records"},
        {kPeers + Record(11, 0, "hello"), "record 2 at byte 33: unknown record type 11 subtype 0; a routing table holds "
                                          "TABLE_DUMP (12) and TABLE_DUMP_V2 (13) records"},
        {Record(16, 4, std::string(20, '\0')), "holds BGP update messages, not a routing table (use a RIB dump)"},
        {kPeers + Record(17, 4, std::string(24, '\0')), "record 2 at byte 33: a BGP4MP record (BGP messages, subtype 4) inside a routing table"},
        {gzip.substr(0, gzip.size() / 2), "* the gzip data ends before its end marker" + cut},
        {gzip.substr(0, 10), "the gzip data ends before its end marker" + cut},
        {bzip2.substr(0, bzip2.size() - 20), "* the bzip2 data ends before its end marker" + cut},
        {damaged, "* the gzip data is damaged"},
    };
    const std::string output = (dir_ / "out.rsc").string();
    WriteFile(output, "the old script\r\n");
    for (const auto &c : cases) {
        const std::string input = Write("rib", c.bytes);
        SCOPED_TRACE(c.message);
        const auto run = RunCli({"prefixes", "--from", input, "--origin-as", "4134", "--as", "address-list", "--list",
                                 "ct", "-o", output});
        EXPECT_EQ(run.status, 1);
        EXPECT_EQ(run.out, "");
        const std::string start = "quendrel-cli: " + input + ": ";
        ASSERT_EQ(run.err.substr(0, start.size()), start);
        const std::string message = run.err.substr(start.size());
        if (c.message.starts_with("* ")) {
            // A record somewhere in the middle, then the decompressor's reason.
            EXPECT_TRUE(message.starts_with("record ")) << message;
            EXPECT_NE(message.find(": " + c.message.substr(2)), std::string::npos) << message;
        } else {
            EXPECT_EQ(message, c.message + "\n");
        }
        EXPECT_EQ(ReadFile(output), "the old script\r\n");
        EXPECT_EQ(Entries(dir_), (std::set<std::string>{"rib", "out.rsc"}));
    }
}

TEST_F(TablesCommandTest, RefusesATableWithoutOriginsAndBadOrigins) {
    const std::string mrt = Write("rib.bz2", Bzip2(kPeers));
    const std::string pfx2as = Write("pfx2as", "1.0.0.0\t24\t13335\n");
    const std::string more = "Try 'quendrel-cli prefixes --help' for more information.\n";
    const struct {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--from", mrt}, "'" + mrt + "' holds a BGP routing table; choose the origin ASes with --origin-as"},
        {{"--from", pfx2as}, "'" + pfx2as + "' holds a BGP routing table; choose the origin ASes with --origin-as"},
        {{"--from", mrt, "--origin-as", "AS0"},
         "--origin-as: 'AS0' is not an AS number (1 to 4294967295, as 4134 or AS4134) or a list of them separated by commas"},
        {{"--from", mrt, "--origin-as", "4134,,4812"},
         "--origin-as: '4134,,4812' is not an AS number (1 to 4294967295, as 4134 or AS4134) or a list of them "
         "separated by commas"},
        {{"--from", mrt, "--origin-as", "4294967296"},
         "--origin-as: '4294967296' is not an AS number (1 to 4294967295, as 4134 or AS4134) or a list of them "
         "separated by commas"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"prefixes"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, 2);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quendrel-cli: " + c.message + "\n" + more);
    }
}

} // namespace
