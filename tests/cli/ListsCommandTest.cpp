// prefixes --lists: several lists from one read into one script, each
// address one way, the customers of a chosen upstream, and the options a
// list file takes the place of refused.

#include "CliRunner.h"
#include "MrtBytes.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

using namespace quendrel::test_files;
using namespace quendrel::mrt_bytes;
using quendrel::cli_test::RunCli;
namespace fs = std::filesystem;

namespace {

std::string Via(std::vector<std::uint32_t> path) { return OriginAttribute() + PathAttribute({{kAsSequence, path}}); }

class ListsCommandTest : public ::testing::Test {
protected:
    std::string Write(const std::string &name, std::string_view bytes) {
        WriteFile(dir_ / name, bytes);
        return (dir_ / name).string();
    }

    // Telecom (4134) and Unicom (4837) with a customer each, Mobile (9808),
    // all in China's RIR records.
    static std::string ChinaRib() {
        std::string rib = PeerIndexTable({{Ipv4(192, 0, 2, 1), 64500}});
        rib += RibRecord(2, Ipv4(1, 0, 0, 0), 16, {{0, Via({64500, 4134})}});
        rib += RibRecord(2, Ipv4(1, 1, 0, 0), 16, {{0, Via({64500, 4837})}});
        rib += RibRecord(2, Ipv4(1, 2, 0, 0), 24, {{0, Via({64500, 4134, 64600, 64600})}});
        rib += RibRecord(2, Ipv4(1, 3, 0, 0), 24, {{0, Via({64500, 4837, 64700})}});
        rib += RibRecord(2, Ipv4(1, 4, 0, 0), 24, {{0, Via({64500, 9808})}});
        return rib;
    }

    void SetUp() override {
        mrt_ = Write("rib.mrt", SequenceNumbered(ChinaRib()));
        rir_ = Write("delegated", "2|apnic|20261211|1|19830613|20261210|+1000\n"
                                  "apnic|CN|ipv4|1.0.0.0|524288|20100101|allocated\n");
        lists_ = Write("lists.ini", "# three lines\n[telecom]\norigin-as = 4134\nform = route\ngateway = 192.0.2.1\n\n"
                                    "[unicom]\norigin-as = AS4837\nform = route\ngateway = 192.0.2.2\ncustomers = yes\n\n"
                                    "[rest]\ncountry = CN\nexcept = telecom, unicom\nform = route\ngateway = 192.0.2.3\n");
    }

    TemporaryDirectory directory_{"cli-lists"};
    const fs::path &dir_ = directory_.Path();
    std::string mrt_;
    std::string rir_;
    std::string lists_;
};

// Whether a line of `script` that keeps or adds `block` among others adds it with `add`.
static bool AddsIn(const std::string &script, const std::string &block, const std::string &add) {
    for (std::size_t start = 0; start < script.size();) {
        const auto end = std::min(script.find('\n', start), script.size());
        const std::string_view line(script.data() + start, end - start);
        const auto list = line.find("[:toarray \"");
        if (list != std::string_view::npos && line.find(add) != std::string_view::npos) {
            const auto items = line.substr(list + 11, line.find('"', list + 11) - list - 11);
            if (("," + std::string(items) + ",").find("," + block + ",") != std::string::npos) return true;
        }
        start = end + 1;
    }
    return false;
}

TEST_F(ListsCommandTest, EveryListFromOneReadIntoOneScript) {
    const std::string blocks = (dir_ / "blocks").string();
    const auto run = RunCli({"prefixes", "--from", mrt_, "--from", rir_, "--lists", lists_, "--save-blocks", blocks});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_EQ(run.err, "");
    for (const char *line : {
             "# list \"telecom\": routes, gateway \"192.0.2.1\", routing table \"main\", tag \"quendrel:telecom\"; "
             "family ipv4; origin AS4134\r\n",
             "# list \"unicom\": customers of its ASes added ipv4 256 addresses\r\n",
             "# list \"rest\": 1 RIR record taken\r\n",
             "# list \"rest\": gave up to \"telecom\" ipv4 65536 addresses\r\n",
             "# list \"rest\": gave up to \"unicom\" ipv4 65792 addresses\r\n",
             "# list \"rest\"\r\n# ipv4 map: largest branch ",
         }) {
        EXPECT_NE(run.out.find(line), std::string::npos) << line << "\n" << run.out;
    }
    EXPECT_TRUE(AddsIn(run.out, "1.2.0.0/16", "/ip route add dst-address=$a gateway=192.0.2.3 comment=\"quendrel:rest\"}"))
        << run.out;
    EXPECT_TRUE(AddsIn(run.out, "1.3.0.0/24", "/ip route add dst-address=$a gateway=192.0.2.2 comment=\"quendrel:unicom\"}"))
        << run.out;
    EXPECT_EQ(ReadFile(blocks), "# quendrel-cli blocks 1\n# routes, gateway \"192.0.2.1\", tag \"quendrel:telecom\"\n"
                                "1.0.0.0/16\n# 1 blocks\n"
                                "# quendrel-cli blocks 1\n# routes, gateway \"192.0.2.2\", tag \"quendrel:unicom\"\n"
                                "1.1.0.0/16\n1.3.0.0/24\n# 2 blocks\n"
                                "# quendrel-cli blocks 1\n# routes, gateway \"192.0.2.3\", tag \"quendrel:rest\"\n"
                                "1.2.0.0/16\n1.3.1.0/24\n1.3.2.0/23\n1.3.4.0/22\n1.3.8.0/21\n1.3.16.0/20\n"
                                "1.3.32.0/19\n1.3.64.0/18\n1.3.128.0/17\n1.4.0.0/14\n# 10 blocks\n");

    // With every list counting customers, Telecom's comes to it.
    const auto all = RunCli({"prefixes", "--from", mrt_, "--from", rir_, "--lists", lists_, "--with-customers",
                             "--comment", "isp", "--save-blocks", blocks});
    ASSERT_EQ(all.status, 0) << all.err;
    EXPECT_TRUE(AddsIn(all.out, "1.2.0.0/24", "/ip route add dst-address=$a gateway=192.0.2.1 comment=\"isp-telecom\"}"));
    EXPECT_NE(all.out.find("# list \"telecom\": customers of its ASes added ipv4 256 addresses\r\n"), std::string::npos);
}

TEST_F(ListsCommandTest, OneListCountsCustomersToo) {
    const auto run = RunCli({"prefixes", "--from", mrt_, "--origin-as", "4837", "--with-customers", "--as", "route",
                             "--gateway", "192.0.2.2"});
    ASSERT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.out.find("# family ipv4; origin AS4837\r\n# customers of the origin ASes added ipv4 256 addresses\r\n"
                           "# ipv4: 2 blocks, 65792 addresses\r\n"),
              std::string::npos)
        << run.out;
    const auto cidr = RunCli({"prefixes", "--from", mrt_, "--origin-as", "4134", "--with-customers"});
    EXPECT_EQ(cidr.out, "1.0.0.0/16\n1.2.0.0/24\n");

    // Origins chosen by a rule count their customers the same way.
    const std::string names = Write("asn.txt", "4134 CHINANET-BACKBONE No.31,Jin-rong Street, CN\n"
                                               "4837 CHINA169-BACKBONE CHINA UNICOM China169 Backbone, CN\n"
                                               "9808 CHINAMOBILE-CN China Mobile, CN\n");
    const struct {
        std::vector<std::string> rule;
        std::string cidr;
    } rules[] = {
        {{"--operator", "telecom"}, "1.0.0.0/16\n1.2.0.0/24\n"},
        {{"--operator", "中国联通"}, "1.1.0.0/16\n1.3.0.0/24\n"},
        {{"--as-name", "chinanet"}, "1.0.0.0/16\n1.2.0.0/24\n"},
        {{"--origin-country", "CN"}, "1.0.0.0/15\n1.2.0.0/24\n1.3.0.0/24\n1.4.0.0/24\n"},
    };
    for (const auto &rule : rules) {
        SCOPED_TRACE(rule.rule.front());
        std::vector<std::string> arguments = {"prefixes", "--from", names, "--from", mrt_, "--with-customers"};
        arguments.insert(arguments.end(), rule.rule.begin(), rule.rule.end());
        const auto run = RunCli(arguments);
        ASSERT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, rule.cidr);
    }
}

TEST_F(ListsCommandTest, RefusesWhatAListFileTakesThePlaceOf) {
    const std::string more = "Try 'quendrel-cli prefixes --help' for more information.\n";
    const std::string bad = Write("bad.ini", "[a]\norigin-as = 4134\nform = route\ngateway = 192.0.2.1\nexcept = b\n");
    const struct {
        std::vector<std::string> options;
        int status;
        std::string message;
    } cases[] = {
        {{"--since", "x"}, 2, "--since needs --save-blocks, so that the next delta starts from the blocks this one "
                              "leaves"},
        {{"--max-removed", "20"}, 2, "--max-removed goes only with --since"},
        {{"--origin-as", "4134"}, 2, "--origin-as cannot go with --lists: each list of the file says its own"},
        {{"--operator", "telecom"}, 2, "--operator cannot go with --lists: each list of the file says its own"},
        {{"--as", "route"}, 2, "--as cannot go with --lists: each list of the file says its own"},
        {{"--save-blocks", "-"}, 2, "--save-blocks: the block list goes to a file, not to standard output"},
        {{"--lists", bad}, 1, bad + ":5: 'except' names 'b', which is no list of the file"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        std::vector<std::string> arguments = {"prefixes", "--from", mrt_};
        if (c.options.front() != "--lists") arguments.insert(arguments.end(), {"--lists", lists_});
        arguments.insert(arguments.end(), c.options.begin(), c.options.end());
        const auto run = RunCli(arguments);
        EXPECT_EQ(run.status, c.status);
        EXPECT_EQ(run.out, "");
        EXPECT_EQ(run.err, "quendrel-cli: " + c.message + "\n" + (c.status == 2 ? more : ""));
    }
    // A list of countries without RIR statistics; a plain list among the sources.
    const auto noRir = RunCli({"prefixes", "--from", mrt_, "--lists", lists_});
    EXPECT_EQ(noRir.status, 2);
    EXPECT_NE(noRir.err.find("list 'rest' chooses countries"), std::string::npos) << noRir.err;
    const auto plain = RunCli({"prefixes", "--from", mrt_, "--from", rir_, "--from", Write("p.txt", "1.0.0.0/8\n"),
                               "--lists", lists_});
    EXPECT_EQ(plain.status, 1);
    EXPECT_NE(plain.err.find("is a plain list of prefixes"), std::string::npos) << plain.err;
    const auto alone = RunCli({"prefixes", "--from", mrt_, "--with-customers"});
    EXPECT_EQ(alone.status, 2);
}

// The block lists a run of several lists saved make the next run a delta of
// each list, which saves what a full run of the same data would.
TEST_F(ListsCommandTest, SinceGivesADeltaOfEveryList) {
    const std::string loaded = (dir_ / "loaded.blocks").string();
    const auto full = RunCli({"prefixes", "--from", mrt_, "--from", rir_, "--lists", lists_, "--save-blocks", loaded});
    ASSERT_EQ(full.status, 0) << full.err;

    // Unicom now also announces 1.5.0.0/24, which "rest" held.
    std::string rib = ChinaRib();
    rib += RibRecord(2, Ipv4(1, 5, 0, 0), 24, {{0, Via({64500, 4837})}});
    const std::string today = Write("today.mrt", SequenceNumbered(rib));
    const std::string next = (dir_ / "next.blocks").string();
    const auto delta = RunCli({"prefixes", "--from", today, "--from", rir_, "--lists", lists_, "--since", loaded,
                               "--save-blocks", next});
    ASSERT_EQ(delta.status, 0) << delta.err;
    for (const char *line : {
             ": delta script, 3 lists from ",
             "# since \"",
             "# list \"telecom\": changes from 1 block: 0 added, 0 removed\r\n",
             "# list \"unicom\": changes from 2 blocks: 1 added, 0 removed\r\n",
             "# list \"telecom\"\r\n# list \"unicom\"\r\n",
             ":foreach a in=[:toarray \"1.5.0.0/24\"] do=",
             "/ip route add dst-address=$a gateway=192.0.2.2 comment=\"quendrel:unicom\"",
         }) {
        EXPECT_NE(delta.out.find(line), std::string::npos) << line << "\n" << delta.out;
    }
    const std::string expected = (dir_ / "expected.blocks").string();
    ASSERT_EQ(RunCli({"prefixes", "--from", today, "--from", rir_, "--lists", lists_, "--save-blocks", expected}).status, 0);
    EXPECT_EQ(ReadFile(next), ReadFile(expected));

    // Each list's share withdrawn is guarded, and the list named.
    const auto guarded = RunCli({"prefixes", "--from", today, "--from", rir_, "--lists", lists_, "--since", loaded,
                                 "--save-blocks", next, "--max-removed", "0"});
    EXPECT_EQ(guarded.status, 1);
    EXPECT_EQ(guarded.out, "");
    EXPECT_NE(guarded.err.find("quendrel-cli: list 'rest': the delta would withdraw 256 of the "), std::string::npos)
        << guarded.err;
    EXPECT_NE(guarded.err.find("allow it with --max-removed 1,"), std::string::npos) << guarded.err;
}

} // namespace
