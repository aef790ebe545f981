// The delta law on a model of the router's table: a router loaded with the
// full script of the old data holds exactly the new blocks after it runs the
// delta, and holds every block both sides share at every moment between.

#include "prefixes/RouteListScript.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <random>
#include <set>
#include <string>
#include <vector>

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
// them. Only what the scripts say is modelled: `add`, and `remove [find ...]`
// by tag alone or by tag and address.
class RouterTable {
public:
    // Runs `script`; `afterEachLine` sees the table after every line.
    template <typename Check> void Run(const std::string &script, Check afterEachLine) {
        bool allEnded = false;
        for (const auto &line : quendrel::test_files::SplitCrLfLines(script, allEnded)) {
            if (line.starts_with("/")) {
                menu_ = line;
            } else if (line.starts_with("add ")) {
                const std::string address = AddressOf(line);
                ASSERT_FALSE(address.empty()) << line;
                ASSERT_TRUE(entries_[menu_].insert(address).second) << "already have such entry: " << line;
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

private:
    static std::string AddressOf(const std::string &line) {
        const std::string route = Field(line, "dst-address");
        return route.empty() ? Field(line, "address") : route;
    }

    std::string menu_;
    std::map<std::string, std::set<std::string>> entries_;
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

} // namespace
