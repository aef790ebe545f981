// The delta law on a model of the router's table: a router loaded with the
// full script of the old data holds exactly the new blocks after it runs the
// delta, and holds every block both sides share at every moment between;
// and it holds so whatever filters changed between the two runs.

#include "prefixes/RouteListBuild.h"
#include "prefixes/RouteListScript.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

using namespace quendrel::addresses;

using namespace quendrel::prefixes;

namespace {

// The value after `name=` in `line`, up to the next blank or "]".
std::string Field(const std::string &line, const std::string &name) {
    const auto at = line.find(" " + name + "=");
    if (at == std::string::npos) return {};
    const auto start = at + name.size() + 2;
    return line.substr(start, line.find_first_of(" ]", start) - start);
}

// The tagged entries of each menu, keyed by address, as the router keeps
// them, and the entries of other comments (the admin's own). Only what the
// scripts say is modelled: `add`, bare or in `:do { ... } on-error={}`, and
// `remove [find ...]` by tag alone or by tag and address. A bare add of an
// address the menu holds already fails as on the router, and so would stop
// an import.
class RouterTable {
public:
    // Runs `script`; `afterEachLine` sees the table after every line.
    template <typename Check> void Run(const std::string &script, Check afterEachLine) {
        bool allEnded = false;
        constexpr std::string_view kTry = ":do { ", kCatch = " } on-error={}";
        for (auto line : quendrel::test_files::SplitCrLfLines(script, allEnded)) {
            const bool guarded = line.starts_with(kTry) && line.ends_with(kCatch);
            if (guarded) line = line.substr(kTry.size(), line.size() - kTry.size() - kCatch.size());
            if (line.starts_with("/")) {
                menu_ = line;
            } else if (line.starts_with("add ")) {
                const std::string address = AddressOf(line);
                ASSERT_FALSE(address.empty()) << line;
                const bool held = entries_[menu_].contains(address) || others_[menu_].contains(address);
                ASSERT_TRUE(guarded || !held) << "already have such entry: " << line;
                if (!held) entries_[menu_].insert(address);
            } else if (line.starts_with("remove [find ")) {
                const std::string address = AddressOf(line);
                if (address.empty()) {
                    entries_[menu_].clear();
                } else {
                    ASSERT_EQ(entries_[menu_].erase(address), 1u) << "removes nothing: " << line;
                }
            } else {
                ASSERT_TRUE(line.starts_with("#") || line.starts_with(":if ")) << "unmodelled line: " << line;
            }
            afterEachLine(*this);
        }
        ASSERT_TRUE(allEnded);
    }
    void Run(const std::string &script) {
        Run(script, [](const RouterTable &) {});
    }

    const std::map<std::string, std::set<std::string>> &Entries() const { return entries_; }
    // An entry under a comment of its own, added by hand.
    void AddOther(const std::string &menu, const std::string &address) { others_[menu].insert(address); }

private:
    static std::string AddressOf(const std::string &line) {
        const std::string route = Field(line, "dst-address");
        return route.empty() ? Field(line, "address") : route;
    }

    std::string menu_;
    std::map<std::string, std::set<std::string>> entries_;
    std::map<std::string, std::set<std::string>> others_;
};

std::string Collect(const std::function<void(const TextSink &)> &write) {
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

// A random set of both families, crowded so that two draws share blocks.
AddressSet RandomSet(std::mt19937_64 &random) {
    AddressSet set;
    const int count = 1 + static_cast<int>(random() % 30);
    for (int i = 0; i < count; ++i) {
        const auto first = static_cast<std::uint32_t>(0x0A000000 + random() % 4096);
        set.ipv4.push_back({first, first + static_cast<std::uint32_t>(random() % 700)});
        const Uint128 base = Uint128{0x20010DB8} << 96 | static_cast<Uint128>(random() % 4096) << 16;
        set.ipv6.push_back({base, base + static_cast<Uint128>(random() % 200000)});
    }
    Normalize(set);
    return set;
}

std::string FullScript(const ScriptTarget &target, const AddressSet &set) {
    return Collect([&](const TextSink &sink) { WriteFullScript(target, {"a header line"}, set, sink); });
}

TEST(DeltaLaw, OldFullScriptThenDeltaHoldsTheNewSet) {
    std::mt19937_64 random(7);
    ScriptTarget route{ListForm::Route, {true, true}, "ether1", "", "", "quendrel"};
    ScriptTarget list{ListForm::AddressList, {true, true}, "", "", "cn", "quendrel"};
    for (int round = 0; round < 60; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const AddressSet oldSet = RandomSet(random);
        // Half the time the new data is the old with a few changes; else unrelated.
        AddressSet newSet = oldSet;
        if (round % 2 == 0) {
            newSet = RandomSet(random);
        } else if (round % 4 == 1) {
            newSet.ipv4.push_back({0x0A000800, 0x0A0008FF});
            newSet.ipv4.erase(newSet.ipv4.begin());
            Normalize(newSet);
        }
        const BlockList oldBlocks = Cover(oldSet);
        const BlockList newBlocks = Cover(newSet);
        const BlockList added = BlocksNotIn(newBlocks, oldBlocks);
        const BlockList removed = BlocksNotIn(oldBlocks, newBlocks);
        for (const ScriptTarget &target : {route, list}) {
            RouterTable fresh;
            fresh.Run(FullScript(target, newSet));
            RouterTable router;
            router.Run(FullScript(target, oldSet));
            std::map<std::string, std::set<std::string>> shared;
            for (const auto &[menu, entries] : router.Entries()) {
                for (const auto &entry : entries) {
                    if (fresh.Entries().at(menu).contains(entry)) shared[menu].insert(entry);
                }
            }
            const std::string delta =
                Collect([&](const TextSink &sink) { WriteDeltaScript(target, {"delta"}, added, removed, sink); });
            router.Run(delta, [&](const RouterTable &now) {
                for (const auto &[menu, entries] : shared) {
                    for (const auto &entry : entries) EXPECT_TRUE(now.Entries().at(menu).contains(entry)) << entry;
                }
            });
            EXPECT_EQ(router.Entries(), fresh.Entries());
            if (round % 4 == 3) { // no change: nothing to do
                EXPECT_EQ(delta, "# delta\r\n");
            }
        }
        if (HasFailure()) return;
    }
}

// An address the list holds under another comment does not stop the
// import, full or delta, and every other block still arrives.
TEST(DeltaLaw, AddressListImportRunsPastAnEntryItAlreadyHolds) {
    AddressSet set;
    set.ipv4 = {{0x0A000000, 0x0A0000FF}, {0x0B000000, 0x0B0000FF}, {0x0C000000, 0x0C0000FF}};
    const ScriptTarget list{ListForm::AddressList, {true, false}, "", "", "cn", "quendrel"};
    RouterTable router;
    router.AddOther("/ip firewall address-list", "11.0.0.0/24");
    router.Run(FullScript(list, set));
    EXPECT_EQ(router.Entries().at("/ip firewall address-list"), (std::set<std::string>{"10.0.0.0/24", "12.0.0.0/24"}));
    const std::string delta = Collect([&](const TextSink &sink) {
        WriteDeltaScript(list, {}, BlockList{{{0x0B000000, 24}, {0x0D000000, 24}}, {}}, BlockList{}, sink);
    });
    router.Run(delta);
    EXPECT_EQ(router.Entries().at("/ip firewall address-list"),
              (std::set<std::string>{"10.0.0.0/24", "12.0.0.0/24", "13.0.0.0/24"}));
}

// The menus that hold entries: a menu emptied is as good as one never used.
std::map<std::string, std::set<std::string>> Held(const RouterTable &router) {
    auto entries = router.Entries();
    std::erase_if(entries, [](const auto &menu) { return menu.second.empty(); });
    return entries;
}

// Two runs through the one build function, with files as a cron job has
// them: the first run's full script and block list, then the second run's
// delta since that block list. Whatever filter changed in between, the
// router ends up holding what the second run's full script would give it.
class DeltaAcrossRuns : public ::testing::Test {
protected:
    std::string Write(const std::string &name, std::string_view bytes) {
        const auto path = dir_.Path() / name;
        quendrel::test_files::WriteFile(path, bytes);
        return path.string();
    }

    struct Run {
        std::vector<std::string> countries;
        Families families;
        std::vector<std::string> excludes;
    };

    RouteListRequest Request(const Run &run, ListForm form) const {
        RouteListRequest request;
        request.from = {data_};
        request.excludes = run.excludes;
        request.selection.countries = run.countries;
        request.selection.statuses = {"allocated", "assigned"};
        request.selection.families = run.families;
        request.target = {form, run.families, "ether1", "", "cn", "quendrel"};
        return request;
    }

    quendrel::test_files::TemporaryDirectory dir_{"delta-law"};
    std::string data_ = Write("delegated",
                              "2|apnic|20260101|5|19830613|20260101|+1000\n"
                              "apnic|*|ipv4|*|3|summary\n"
                              "apnic|*|ipv6|*|2|summary\n"
                              "apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\n"
                              "apnic|CN|ipv4|1.0.2.0|768|20110414|allocated\n"
                              "apnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n"
                              "apnic|CN|ipv6|2001:250::|32|20000426|allocated\n"
                              "apnic|JP|ipv6|2001:200::|35|19990813|allocated\n");
};

TEST_F(DeltaAcrossRuns, BringsTheRouterExactlyToTheNewList) {
    const std::string own = Write("own.txt", "1.0.2.128/25\n1.0.16.0/24\n2001:250:1::/48\n");
    const Families v4{true, false}, v6{false, true}, all{true, true};
    struct Case {
        const char *what;
        Run before;
        Run after;
    };
    const Case cases[] = {
        {"an exclude added", {{"CN"}, v4, {}}, {{"CN"}, v4, {own}}},
        {"an exclude dropped", {{"CN", "JP"}, all, {own}}, {{"CN", "JP"}, all, {}}},
        {"a country added", {{"CN"}, v4, {}}, {{"CN", "JP"}, v4, {}}},
        {"a country swapped", {{"CN"}, all, {}}, {{"JP"}, all, {}}},
        {"a family added", {{"CN"}, v4, {}}, {{"CN"}, all, {}}},
        {"a family swapped", {{"CN", "JP"}, v4, {}}, {{"CN", "JP"}, v6, {}}},
    };
    for (const auto &c : cases) {
        for (const ListForm form : {ListForm::Route, ListForm::AddressList}) {
            SCOPED_TRACE(std::string(c.what) + (form == ListForm::Route ? ", routes" : ", address list"));
            const auto first = PrepareRouteList(Request(c.before, form));
            const std::string blocks = Write("loaded.blocks", Collect([&](const TextSink &sink) {
                                                 first->WriteBlocks(sink);
                                             }));
            RouteListRequest next = Request(c.after, form);
            RouterTable fresh;
            fresh.Run(Collect([&](const TextSink &sink) { PrepareRouteList(next)->Write(sink); }));
            RouterTable router;
            router.Run(Collect([&](const TextSink &sink) { first->Write(sink); }));
            // Only a change that reaches the router shows the law at work.
            ASSERT_NE(Held(router), Held(fresh));
            next.since = blocks;
            next.maxRemovedPercent = 100;
            router.Run(Collect([&](const TextSink &sink) { PrepareRouteList(next)->Write(sink); }));
            EXPECT_EQ(Held(router), Held(fresh));
        }
    }
}

} // namespace
