// Origins chosen by what an admin knows: the operator's name, a word of the
// AS names, the country the ASes are registered to. The list a run writes is
// checked against a longest-match classification written here, which knows
// nothing of the readers: which origin announces the most specific prefix
// over each address, and whether the AS-names fixture puts that origin in
// the operator.

#include "CliRunner.h"
#include "Compressed.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace quendrel::test_files;
using quendrel::cli_test::RunCli;

namespace {

// An AS-names list in both published forms: the same ASes.
const char kAsnText[] = "4134 CHINANET-BACKBONE No.31,Jin-rong Street, CN\n"
                        "4809 CHINATELECOM-CORE-WAN-CN2 China Telecom, CN\n"
                        "4812 CHINANET-SH-AP China Telecom Group, CN\n"
                        "4837 CHINA169-BACKBONE CHINA UNICOM China169 Backbone, CN\n"
                        "9808 CHINAMOBILE-CN China Mobile, CN\n"
                        "64496 CHINANET-US Example, US\n"
                        "64500 CHINANET-HK-LISTED-CN Example, CN\n";

std::string AsNamesPage() {
    std::string page = "<html>\r\n<head><title>AS names</title></head>\r\n<body>\r\n<pre>\r\n";
    std::istringstream lines(kAsnText);
    for (std::string line; std::getline(lines, line);) {
        const std::string number = line.substr(0, line.find(' '));
        page += "<a href=\"/cgi-bin/as-report?as=AS" + number + "&view=2.0\">AS" + number + "    </a> " +
                line.substr(line.find(' ') + 1) + "\r\n";
    }
    return page + "</pre>\r\n</body>\r\n</html>\r\n";
}

// The registry says where AS64500 is registered, whatever the list says.
const char kRegistry[] = "2|apnic|20261211|2|19830613|20261210|+1000\n"
                         "apnic|CN|asn|4134|1|20020101|allocated\n"
                         "apnic|HK|asn|64500|1|20020101|allocated\n";

const std::set<std::uint32_t> kTelecom = {4134, 4809, 4812};

struct Announcement {
    std::uint32_t base; // inside 10.0.0.0/16
    int length;
    std::vector<std::uint32_t> origins;
};

// Nested prefixes whose origins change at every level, some announced by two
// origins at once, and ASes whose names say CHINANET but are not China's.
std::vector<Announcement> Table() {
    std::vector<Announcement> table = {
        {0x0A000000, 16, {4837}},        {0x0A000000, 18, {4134}},       {0x0A001000, 20, {9808}},
        {0x0A001100, 24, {4812}},        {0x0A001180, 25, {64496}},      {0x0A004000, 18, {64500}},
        {0x0A004400, 22, {4809, 4837}},  {0x0A004500, 24, {4837}},       {0x0A008000, 17, {4809}},
        {0x0A00F000, 20, {4837}},        {0x0A00F800, 21, {4812}},       {0x0A00FFFC, 30, {64496}},
    };
    // A seeded run of small more-specifics over the whole range.
    std::uint32_t state = 12345;
    const std::uint32_t origins[] = {4134, 4809, 4812, 4837, 9808, 64496, 64500, 65000};
    for (int i = 0; i < 40; ++i) {
        state = state * 1103515245u + 12345u;
        const int length = 22 + static_cast<int>((state >> 8) % 7);
        const std::uint32_t offset = (state >> 12) & 0xFFFF;
        const std::uint32_t base = (0x0A000000 | offset) & ~((std::uint32_t{1} << (32 - length)) - 1);
        table.push_back({base, length, {origins[(state >> 4) % 8]}});
    }
    return table;
}

std::string Pfx2as(const std::vector<Announcement> &table) {
    std::string text;
    for (const Announcement &a : table) {
        text += std::to_string(a.base >> 24) + "." + std::to_string((a.base >> 16) & 255) + "." +
                std::to_string((a.base >> 8) & 255) + "." + std::to_string(a.base & 255) + "\t" +
                std::to_string(a.length) + "\t";
        for (std::size_t i = 0; i < a.origins.size(); ++i) text += (i ? "_" : "") + std::to_string(a.origins[i]);
        text += "\n";
    }
    return text;
}

// Each address of 10.0.0.0/16: whether its longest announced prefix has a
// chosen origin (any one of the origins of that prefix, in any table line).
std::vector<bool> Reference(const std::vector<Announcement> &table, const std::set<std::uint32_t> &chosen) {
    std::vector<bool> taken(65536, false);
    for (std::uint32_t address = 0; address < 65536; ++address) {
        int longest = -1;
        bool isChosen = false;
        for (const Announcement &a : table) {
            const std::uint32_t mask = ~((std::uint64_t{1} << (32 - a.length)) - 1) & 0xFFFFFFFFu;
            if (((0x0A000000 | address) & mask) != a.base) continue;
            bool any = false;
            for (const std::uint32_t origin : a.origins) any = any || chosen.contains(origin);
            if (a.length > longest) {
                longest = a.length;
                isChosen = any;
            } else if (a.length == longest) {
                isChosen = isChosen || any;
            }
        }
        taken[address] = isChosen;
    }
    return taken;
}

// The addresses of 10.0.0.0/16 a CIDR list holds.
std::vector<bool> Addresses(const std::string &cidr) {
    std::vector<bool> taken(65536, false);
    std::istringstream lines(cidr);
    for (std::string line; std::getline(lines, line);) {
        unsigned a = 0, b = 0, c = 0, d = 0, length = 0;
        EXPECT_EQ(std::sscanf(line.c_str(), "%u.%u.%u.%u/%u", &a, &b, &c, &d, &length), 5) << line;
        EXPECT_TRUE(a == 10 && b == 0 && length >= 16 && length <= 32) << line;
        const std::uint32_t first = (c << 8) | d;
        for (std::uint32_t i = 0; i < (std::uint32_t{1} << (32 - length)); ++i) taken[first + i] = true;
    }
    return taken;
}

class OriginChoiceTest : public ::testing::Test {
protected:
    std::string Write(const std::string &name, const std::string &bytes) {
        WriteFile(directory_.Path() / name, bytes);
        return (directory_.Path() / name).string();
    }
    TemporaryDirectory directory_{"cli-origins"};
};

TEST_F(OriginChoiceTest, TelecomListEqualsTheLongestMatchClassification) {
    const auto table = Table();
    const std::string pfx2as = Write("table.pfx2as", Pfx2as(table));
    const std::string registry = Write("delegated", kRegistry);
    const std::vector<bool> expected = Reference(table, kTelecom);
    ASSERT_NE(std::ranges::count(expected, true), 0);
    ASSERT_NE(std::ranges::count(expected, false), 0);
    const std::string forms[][2] = {
        {"asn.txt", kAsnText},
        {"autnums.html.gz", quendrel::compressed::Gzip(AsNamesPage())},
    };
    for (const auto &[name, bytes] : forms) {
        SCOPED_TRACE(name);
        const std::string names = Write(name, bytes);
        // The names and the registry come after the table: they are read first all the same.
        for (const char *operatorName : {"telecom", "中国电信"}) {
            const auto run = RunCli({"prefixes", "--from", pfx2as, "--from", names, "--from", registry, "--operator",
                                     operatorName});
            ASSERT_EQ(run.status, 0) << run.err;
            EXPECT_EQ(run.err, "");
            EXPECT_TRUE(Addresses(run.out) == expected);
        }
    }
    // The same list by AS number, as before.
    const auto byNumber =
        RunCli({"prefixes", "--from", pfx2as, "--origin-as", "4134", "--origin-as", "4809,AS4812"});
    ASSERT_EQ(byNumber.status, 0) << byNumber.err;
    EXPECT_TRUE(Addresses(byNumber.out) == expected);
}

// A list file chooses by name too: the AS names are read before the table
// whatever their place, Telecom takes its share, and "the rest of China" is
// every CN-registered origin but Telecom's, in the same routing table.
TEST_F(OriginChoiceTest, ListsChooseByOperatorAndCountryWithTheRestGivingWay) {
    const auto table = Table();
    const std::string pfx2as = Write("table.pfx2as", Pfx2as(table));
    const std::string names = Write("asn.txt", kAsnText);
    const std::string registry = Write("delegated", kRegistry);
    const std::string lists = Write("lists.ini", "[telecom]\noperator = 中国电信\nform = route\ngateway = ct\n"
                                                 "routing-table = via-isp\n\n"
                                                 "[rest]\norigin-country = CN\nexcept = telecom\nform = route\n"
                                                 "gateway = cm\nrouting-table = via-isp\n");
    const std::string blocks = (directory_.Path() / "lists.blocks").string();
    const auto run = RunCli({"prefixes", "--from", pfx2as, "--from", names, "--from", registry, "--lists", lists,
                             "--save-blocks", blocks, "-o", (directory_.Path() / "lists.rsc").string()});
    ASSERT_EQ(run.status, 0) << run.err;
    // Split the saved block lists by their tag line.
    std::string telecom, rest, *into = nullptr;
    std::istringstream saved(ReadFile(blocks));
    for (std::string line; std::getline(saved, line);) {
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.find("tag \"quendrel:telecom\"") != std::string::npos) into = &telecom;
        if (line.find("tag \"quendrel:rest\"") != std::string::npos) into = &rest;
        if (into != nullptr && !line.empty() && line[0] != '#') *into += line + "\n";
    }
    // CN-registered by the list's country, but AS64500, which the registry puts in HK.
    const std::set<std::uint32_t> china = {4134, 4809, 4812, 4837, 9808};
    const std::vector<bool> telecomExpected = Reference(table, kTelecom);
    std::vector<bool> restExpected = Reference(table, china);
    for (std::size_t i = 0; i < restExpected.size(); ++i) restExpected[i] = restExpected[i] && !telecomExpected[i];
    ASSERT_NE(std::ranges::count(restExpected, true), 0);
    EXPECT_TRUE(Addresses(telecom) == telecomExpected);
    EXPECT_TRUE(Addresses(rest) == restExpected);
}

// Sources whose first line of data lies past the first 64 KiB, behind
// comments, are told whole before the choice: the names feed it, the table
// waits for it, and a table's damage is found at its own line.
TEST_F(OriginChoiceTest, SourcesBehindLongCommentsAreToldBeforeTheChoice) {
    std::string comments;
    for (int i = 0; i < 2000; ++i) comments += "# a comment line of some sixty bytes, repeated to fill the head\n";
    ASSERT_GT(comments.size(), 64u * 1024);
    const auto table = Table();
    const std::string pfx2as = Write("table.pfx2as.gz", quendrel::compressed::Gzip(comments + Pfx2as(table)));
    const std::string names = Write("asn.txt", comments + kAsnText);
    const std::string registry = Write("delegated", comments + kRegistry);
    const auto run =
        RunCli({"prefixes", "--from", pfx2as, "--from", names, "--from", registry, "--operator", "telecom"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_TRUE(Addresses(run.out) == Reference(table, kTelecom)) << run.out;

    const std::string damaged = Write("damaged.pfx2as", comments + "10.0.0.0\t16\t4134\n10.1.0.0\t16\t4134x\n");
    const auto refused = RunCli({"prefixes", "--from", damaged, "--origin-as", "4134"});
    EXPECT_EQ(refused.status, 1);
    EXPECT_TRUE(refused.err.starts_with("quendrel-cli: " + damaged + ":2002: ")) << refused.err;
}

TEST_F(OriginChoiceTest, ScriptHeaderNamesWhatEachRuleTook) {
    const std::string pfx2as = Write("table.pfx2as", Pfx2as(Table()));
    const std::string names = Write("asn.txt", kAsnText);
    const std::string registry = Write("delegated", kRegistry);
    const auto run = RunCli({"prefixes", "--from", names, "--from", registry, "--from", pfx2as, "--operator",
                             "telecom", "--as-name", "china169", "--origin-country", "hk", "--origin-as", "65000",
                             "--as", "route", "--gateway", "ether1"});
    ASSERT_EQ(run.status, 0) << run.err;
    std::string header = run.out.substr(0, run.out.find("{"));
    std::erase(header, '\r');
    EXPECT_NE(header.find("# from \"" + names + "\": AS names, 7 ASes\n"), std::string::npos) << header;
    EXPECT_NE(header.find("# family ipv4; origin 6 ASes:\n"
                          "#   origin-as: 1 AS, first AS65000\n"
                          "#   operator telecom: 3 ASes, first AS4134\n"
                          "#   as-name \"china169\": 1 AS, first AS4837\n"
                          "#   origin-country \"HK\": 1 AS, first AS64500\n"),
              std::string::npos)
        << header;
}

TEST_F(OriginChoiceTest, RefusesRulesWithoutTheirDataOrMatchingNothing) {
    const std::string pfx2as = Write("table.pfx2as", Pfx2as(Table()));
    const std::string names = Write("asn.txt", kAsnText);
    const std::string list = Write("list.txt", "10.0.0.0/8\n");
    const std::string usage = "Try 'quendrel-cli prefixes --help' for more information.\n";
    // Damaged AS-names lists are refused at their file and line, never taken
    // for a missing one.
    const std::string signed_ = Write("signed.txt", "+4134 CHINANET-BACKBONE, CN\n");
    const std::string errorPage = Write("autnums.html", "<html>\n<body>503 Service Unavailable</body>\n</html>\n");
    const struct {
        std::vector<std::string> options;
        int status;
        std::string message;
    } cases[] = {
        {{"--from", pfx2as, "--operator", "netcom"}, 2,
         "--operator: 'netcom' is not an operator (telecom (中国电信), unicom (中国联通), mobile (中国移动), cernet "
         "(教育网), cstnet (科技网))\n" + usage},
        {{"--from", pfx2as, "--as-name="}, 2, "--as-name: the pattern is empty; it would take every AS\n" + usage},
        {{"--from", pfx2as, "--origin-country", "CHN"}, 2,
         "--origin-country: 'CHN' is not a two-letter country code such as CN\n" + usage},
        {{"--from", pfx2as, "--operator", "telecom"}, 2,
         "--operator chooses ASes by their names, and no source gave any; add an AS-names list with --from (the "
         "RIPE NCC's asn.txt, or the CIDR report's AS names page)\n" + usage},
        {{"--from", pfx2as, "--origin-country", "CN"}, 2,
         "--origin-country chooses ASes by the country they are registered to, and no source gave any; add RIR "
         "statistics (delegated-*, whose asn records say it) or an AS-names list with --from\n" + usage},
        {{"--from", names, "--from", list, "--operator", "telecom"}, 2,
         "--operator cannot apply: none of the --from files is a BGP table, the only data with origin ASes\n" + usage},
        {{"--from", names, "--from", pfx2as, "--origin-as", "4134"}, 2,
         "'" + names + "' holds AS names; choose origin ASes by them with --operator, --as-name or --origin-country\n" +
             usage},
        {{"--from", signed_, "--from", pfx2as, "--operator", "telecom"}, 1,
         signed_ + ":1: '+4134' is not an AS number (0 to 4294967295, with or without AS, no leading zero)\n"},
        {{"--from", errorPage, "--from", pfx2as, "--operator", "telecom"}, 1,
         errorPage + ": is an HTML page with no AS's link in its first 64 KiB: not the CIDR report's AS-names page (an "
                     "error page?), or one cut before its list\n"},
        {{"--from", names, "--from", pfx2as, "--operator", "cstnet"}, 1,
         "--operator cstnet matches no AS: no AS has a name with CSTNET, registered in CN\n"},
        {{"--from", names, "--from", pfx2as, "--as-name", "no such words"}, 1,
         "--as-name \"no such words\" matches no AS: no AS name holds it (letters compared without regard to case)\n"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"prefixes"};
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quendrel-cli: " + c.message);
    }
}

} // namespace
