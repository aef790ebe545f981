// Every form of script (full, split into parts, delta), run in the /import
// model against the states a router is found in, under every answer the
// model gives for what the manual leaves open: whatever the router held
// before, the import either ends with the list's entries exactly the list
// (nothing of another list or of the admin's touched, no address of the
// list without its entry at any moment, no global left behind, a second
// import writing nothing) or stops with an error; it never ends wrong while
// reporting success.

#include "ListStates.h"
#include "delivery/RouteListScript.h"
#include "delivery/ScriptKeys.h"
#include "delivery/ScriptSplit.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace quendrel::addresses;
using namespace quendrel::prefixes;
using namespace quendrel::prefixes_test;
using quendrel::routeros_model::AllRouterAnswers;
using quendrel::routeros_model::ImportResult;
using quendrel::routeros_model::Router;
using quendrel::routeros_model::RouterAnswers;

namespace {

// Today's set with an IPv6 host too, which a script files under its key
// without "/128".
AddressSet TodayWithIpv6Host() {
    AddressSet set = Today();
    set.ipv6.push_back({Uint128{0x20010DB8} << 96 | 1, Uint128{0x20010DB8} << 96 | 1});
    return set;
}

std::string FullScript(const ScriptTarget &target, const AddressSet &set) {
    return Collect([&](const TextSink &sink) { WriteFullScript(target, {"test"}, set, sink); });
}

// Addresses as keys, so that a host compares equal however the router shows it.
std::map<std::string, std::multiset<std::string>> Keyed(const std::map<std::string, std::multiset<std::string>> &entries) {
    std::map<std::string, std::multiset<std::string>> keyed;
    for (const auto &[menu, addresses] : entries) {
        if (addresses.empty()) continue;
        for (const auto &address : addresses) keyed[menu].insert(ScriptKey(address, IsIpv6Menu(menu)));
    }
    return keyed;
}

// The list's addresses as keys, per menu.
std::map<std::string, std::multiset<std::string>> Expected(const ScriptTarget &target, const AddressSet &set) {
    std::map<std::string, std::multiset<std::string>> expected;
    for (const auto &[menu, blocks] : CidrBlocks(target, set)) {
        for (const auto &block : blocks) expected[menu].insert(ScriptKey(block, IsIpv6Menu(menu)));
    }
    return expected;
}

// The text of an address as an admin types it: a route's with its length.
std::string Typed(const ScriptTarget &target, const std::string &menu, const std::string &key) {
    if (target.form != ListForm::Route || key.find('/') != std::string::npos) return key;
    return key + (IsIpv6Menu(menu) ? "/128" : "/32");
}

// Where the line that holds `text` starts.
std::size_t LineStartOf(const std::string &script, std::string_view text) {
    const auto at = script.find(text);
    EXPECT_NE(at, std::string::npos) << text;
    const auto lineEnd = script.rfind('\n', at);
    return lineEnd == std::string::npos ? 0 : lineEnd + 1;
}

// The start of the line of a part's removals, and of a part's first line.
constexpr std::string_view kRemovalLine = " do={:foreach k,i in=$m do={:if ([:typeof $i] = \"id\") do={:if ([";
constexpr std::string_view kStartLine = " [:toarray \"\"]; :global ";

void Load(Router &router, const std::string &script) {
    const ImportResult result = router.Import(script);
    ASSERT_TRUE(result.ok) << result.error;
}

void LoadFull(Router &router, const ScriptTarget &target, const AddressSet &set) {
    Load(router, FullScript(target, set));
}

std::vector<PriorState> States() {
    auto states = PriorStates(LoadFull, TodayWithIpv6Host());
    const std::vector<PriorState> importsOwn = {
        {"half of a stopped import on top of yesterday's",
         [](Router &router, const ScriptTarget &t) {
             LoadFull(router, t, Yesterday());
             AddEveryOtherMissing(router, t, Expected(t, TodayWithIpv6Host()), ScriptKey, Typed);
         }},
        {"every route twice, as a delta run twice left them",
         [](Router &router, const ScriptTarget &t) {
             if (t.form != ListForm::Route) return; // a list refuses a second entry of an address
             EnsureTable(router, t);
             for (int twice = 0; twice < 2; ++twice) {
                 for (const auto &[menu, addresses] : Expected(t, TodayWithIpv6Host())) {
                     for (const auto &address : addresses) router.Add(menu, EntryOf(t, Typed(t, menu, address)));
                 }
             }
         }},
        {"one of the list's addresses held by a disabled entry of the admin's",
         [](Router &router, const ScriptTarget &t) {
             LoadFull(router, t, Yesterday());
             AddAdminEntry(router, t, t.form == ListForm::Route ? "10.0.0.1/32" : "10.0.0.1", true);
         },
         false, true},
        {"its routing table without fib",
         [](Router &router, const ScriptTarget &t) {
             EnsureTable(router, t, false);
             LoadFull(router, t, Yesterday());
         }},
        {"an import of today's parts stopped just before its removals",
         [](Router &router, const ScriptTarget &t) {
             LoadFull(router, t, Yesterday());
             const std::string today = FullScript(t, TodayWithIpv6Host());
             Load(router, today.substr(0, LineStartOf(today, kRemovalLine)));
         }},
    };
    states.insert(states.end(), importsOwn.begin(), importsOwn.end());
    return states;
}

// How a script is imported: whole, or as its parts one after the other.
struct Delivery {
    const char *what;
    std::size_t partLines; // 0: one file
};

ImportResult ImportAll(Router &router, const std::vector<std::string> &files,
                       const std::function<void(const Router &)> &afterEachWrite = {}) {
    ImportResult last;
    for (const auto &file : files) {
        last = router.Import(file, afterEachWrite);
        if (!last.ok) return last;
    }
    return last;
}

std::vector<std::string> Files(const std::string &script, std::size_t partLines) {
    return partLines == 0 ? std::vector<std::string>{script} : SplitScriptLines(script, partLines);
}

TEST(SelfSync, AFullScriptLeavesExactlyTheListWhateverTheRouterHeldUnderEveryAnswer) {
    for (const auto &[answersName, answers] : AllRouterAnswers()) {
        for (const Delivery delivery : {Delivery{"one file", 0}, Delivery{"parts of 4 lines", 4}}) {
            for (const auto &target : kTargets) {
                const auto files = Files(FullScript(target, TodayWithIpv6Host()), delivery.partLines);
                const auto expected = Expected(target, TodayWithIpv6Host());
                for (const auto &state : States()) {
                    SCOPED_TRACE(answersName + ", " + delivery.what + ", " + target.tag + ", " + state.what);
                    Router router(answers);
                    state.make(router, target);
                    if (HasFatalFailure()) return;
                    const auto othersBefore = ItemsNotOf(router, target);
                    // Addresses of the list the router holds now must stay held throughout.
                    const auto kept = KeptThroughout(expected, HeldInPlace(router, target, ScriptKey));
                    const ImportResult result = ImportAll(router, files, [&](const Router &now) {
                        if (now.LastWrite().kind == quendrel::routeros_model::Write::Kind::Add) return;
                        const auto held = HeldInPlace(now, target, ScriptKey);
                        for (const auto &address : kept) EXPECT_TRUE(held.contains(address)) << address << " went missing";
                    });
                    auto wanted = expected;
                    if (state.adminHoldsHost && target.form == ListForm::AddressList) wanted[MenuOf(target, false)].erase("10.0.0.1");
                    if (state.listStops && target.form == ListForm::AddressList) {
                        // The admin's disabled entry keeps the address from the list: a stop naming it.
                        EXPECT_FALSE(result.ok);
                        EXPECT_NE(result.error.find("missing: 10.0.0.1"), std::string::npos) << result.error;
                        continue;
                    }
                    ASSERT_TRUE(result.ok) << result.error;
                    EXPECT_EQ(Keyed(ListEntries(router, target)), wanted);
                    ExpectEntriesInUse(router, target);
                    for (const auto &table : router.Items("routing table")) EXPECT_EQ(table.Get("fib"), "true");
                    EXPECT_EQ(ItemsNotOf(router, target), othersBefore);
                    EXPECT_TRUE(router.GlobalNames().empty());
                    router.ResetWork();
                    const ImportResult again = ImportAll(router, files);
                    EXPECT_TRUE(again.ok) << again.error;
                    EXPECT_EQ(router.WorkDone().Writes(), 0u) << "a second import changed something";
                }
            }
        }
    }
}

// A part imported out of its place, after a stop or alone, changes nothing
// and stops; the full script then converges.
TEST(SelfSync, APartImportedOutOfPlaceStopsAndChangesNothing) {
    for (const auto &[answersName, answers] : AllRouterAnswers()) {
        for (const auto &target : kTargets) {
            SCOPED_TRACE(answersName + ", " + target.tag);
            const auto parts = SplitScriptLines(FullScript(target, TodayWithIpv6Host()), 3);
            // The last part: the end of the end check, long after the part's first line.
            const std::string &later = parts.back();
            ASSERT_EQ(later.find(kStartLine), std::string::npos);
            Router router(answers);
            Load(router, FullScript(target, Yesterday()));
            const auto held = ListEntries(router, target);
            router.ResetWork();
            // Yesterday's script state is gone (its end removed it): a later part alone stops at once.
            const ImportResult alone = router.Import(later);
            EXPECT_FALSE(alone.ok);
            EXPECT_NE(alone.error.find("from its first line"), std::string::npos) << alone.error;
            EXPECT_EQ(router.WorkDone().Writes(), 0u);
            // Another script's first lines, then this one's later part: stops too.
            const std::string yesterday = FullScript(target, Yesterday());
            const auto start = LineStartOf(yesterday, kStartLine);
            Load(router, yesterday.substr(0, yesterday.find('\n', start) + 1));
            router.ResetWork();
            EXPECT_FALSE(router.Import(later).ok);
            EXPECT_EQ(router.WorkDone().Writes(), 0u);
            EXPECT_EQ(ListEntries(router, target), held);
            Load(router, FullScript(target, TodayWithIpv6Host()));
            EXPECT_EQ(Keyed(ListEntries(router, target)), Expected(target, TodayWithIpv6Host()));
        }
    }
}

// As the builder makes it: the sets hold the target's families only.
std::string DeltaScript(const ScriptTarget &target, AddressSet before, AddressSet after) {
    for (AddressSet *set : {&before, &after}) {
        if (!target.families.ipv4) set->ipv4.clear();
        if (!target.families.ipv6) set->ipv6.clear();
    }
    const BlockList old = Cover(before), now = Cover(after);
    return Collect([&](const TextSink &sink) {
        WriteDeltaScript(target, {}, BlocksNotIn(now, old), BlocksNotIn(old, now), after, sink);
    });
}

// A delta ends with the same check of what the router holds: run twice, or
// beside an admin's entry, it still ends right; on a router that does not
// hold what the block list says it stops, naming what is missing.
TEST(SelfSync, ADeltaChecksWhatTheRouterHolds) {
    for (const auto &[answersName, answers] : AllRouterAnswers()) {
        for (const auto &target : kTargets) {
            SCOPED_TRACE(answersName + ", " + target.tag);
            const std::string delta = DeltaScript(target, Yesterday(), TodayWithIpv6Host());
            for (const Delivery delivery : {Delivery{"one file", 0}, Delivery{"parts of 3 lines", 3}}) {
                SCOPED_TRACE(delivery.what);
                Router router(answers);
                Load(router, FullScript(target, Yesterday()));
                const ImportResult once = ImportAll(router, Files(delta, delivery.partLines));
                ASSERT_TRUE(once.ok) << once.error << "\n" << delta;
                EXPECT_EQ(Keyed(ListEntries(router, target)), Expected(target, TodayWithIpv6Host()));
                EXPECT_TRUE(router.GlobalNames().empty());
                // Run twice, as after a cron job that did not know the first went through.
                router.ResetWork();
                const ImportResult twice = ImportAll(router, Files(delta, delivery.partLines));
                EXPECT_TRUE(twice.ok) << twice.error;
                EXPECT_EQ(router.WorkDone().Writes(), 0u);
            }
            {
                // An admin's entry holds an address the delta adds, another one the list does not hold.
                Router router(answers);
                Load(router, FullScript(target, Yesterday()));
                AddAdminEntry(router, target, target.form == ListForm::Route ? "10.0.0.1/32" : "10.0.0.1", false);
                AddAdminEntry(router, target, "203.0.113.0/24", false);
                const ImportResult beside = router.Import(delta);
                ASSERT_TRUE(beside.ok) << beside.error;
                auto wanted = Expected(target, TodayWithIpv6Host());
                if (target.form == ListForm::AddressList) wanted[MenuOf(target, false)].erase("10.0.0.1");
                EXPECT_EQ(Keyed(ListEntries(router, target)), wanted);
            }
            {
                // One of the list's entries removed by hand: the block list no longer tells the truth.
                Router router(answers);
                Load(router, FullScript(target, Yesterday()));
                const std::string menu = MenuOf(target, false);
                for (const auto &item : router.Items(menu)) {
                    if (ScriptKey(AddressOf(item), false) == "1.0.1.0/24") {
                        router.Remove(menu, item.id);
                        break;
                    }
                }
                const ImportResult stopped = router.Import(delta);
                EXPECT_FALSE(stopped.ok);
                const std::size_t blocks = Expected(target, TodayWithIpv6Host())[menu].size();
                EXPECT_NE(stopped.error.find(ListDescription(target) + ": " + std::to_string(blocks - 1) + " of " +
                                             std::to_string(blocks) + " blocks held, 0 entries of its tag outside the "
                                             "list; missing: 1.0.1.0/24; outside:"),
                          std::string::npos)
                    << stopped.error;
                // The full script brings it back.
                Load(router, FullScript(target, TodayWithIpv6Host()));
                EXPECT_EQ(Keyed(ListEntries(router, target)), Expected(target, TodayWithIpv6Host()));
            }
        }
    }
}

// A lists file's script, whole or in parts, brings each of its lists to its
// own set, from an empty router and from one that holds their sets swapped.
TEST(SelfSync, AListsFileScriptBringsEachListToItsSet) {
    const ScriptTarget route{ListForm::Route, {true, true}, "192.0.2.1", "via-ct", "", "quendrel:telecom"};
    const ScriptTarget list{ListForm::AddressList, {true, true}, "", "", "cn", "quendrel:rest"};
    const AddressSet today = TodayWithIpv6Host(), yesterday = Yesterday();
    const auto script = [&](const AddressSet &first, const AddressSet &second) {
        return Collect([&](const TextSink &sink) {
            WriteFullScriptOfParts({"lists"}, {{"list \"telecom\"", route, &first}, {"list \"rest\"", list, &second}}, sink);
        });
    };
    for (const auto &[answersName, answers] : AllRouterAnswers()) {
        for (const Delivery delivery : {Delivery{"one file", 0}, Delivery{"parts of 5 lines", 5}}) {
            for (const bool swappedBefore : {false, true}) {
                SCOPED_TRACE(answersName + ", " + delivery.what + (swappedBefore ? ", swapped before" : ", empty before"));
                Router router(answers);
                if (swappedBefore) Load(router, script(yesterday, today));
                const auto files = Files(script(today, yesterday), delivery.partLines);
                const ImportResult result = ImportAll(router, files);
                ASSERT_TRUE(result.ok) << result.error;
                EXPECT_EQ(Keyed(ListEntries(router, route)), Expected(route, today));
                EXPECT_EQ(Keyed(ListEntries(router, list)), Expected(list, yesterday));
                EXPECT_TRUE(router.GlobalNames().empty());
                router.ResetWork();
                EXPECT_TRUE(ImportAll(router, files).ok);
                EXPECT_EQ(router.WorkDone().Writes(), 0u);
            }
        }
    }
}

} // namespace
