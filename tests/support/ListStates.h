#pragma once

// The lists the script tests and the push tests bring a router to, and the
// states they find a router in beforehand: a script imported and a push
// over the REST API must both end with exactly the list from the same
// start.

#include "ModelImport.h"
#include "RouterModel.h"
#include "addresses/AddressSet.h"
#include "delivery/ListTag.h"
#include "delivery/RouteListScript.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace quendrel::prefixes_test {

inline prefixes::ScriptTarget WithDefaultTag(prefixes::ScriptTarget target) {
    target.tag = prefixes::DefaultListTag(target);
    return target;
}

// Routes of both families over an interface, IPv4 routes through a gateway
// in a table of their own, and an address list of both families.
inline const prefixes::ScriptTarget kTargets[] = {
    WithDefaultTag({prefixes::ListForm::Route, {true, true}, "pppoe-out1", "", "", ""}),
    WithDefaultTag({prefixes::ListForm::Route, {true, false}, "192.0.2.1", "via-ct", "", ""}),
    WithDefaultTag({prefixes::ListForm::AddressList, {true, true}, "", "", "cn", ""}),
};

// Yesterday's set and today's overlap in part, so that a run both adds and
// removes; today holds an IPv4 host.
inline addresses::AddressSet Today() {
    using addresses::Uint128;
    addresses::AddressSet set;
    set.ipv4 = {{0x01000100, 0x01000100 + 767}, {0x0A000001, 0x0A000001}, {0x0B000000, 0x0B00FFFF}};
    set.ipv6 = {{Uint128{0x20010250} << 96, (Uint128{0x20010250} << 96) + 0xFFFF}};
    return set;
}

inline addresses::AddressSet Yesterday() {
    using addresses::Uint128;
    addresses::AddressSet set;
    set.ipv4 = {{0x01000100, 0x01000100 + 255}, {0x0C000000, 0x0C0000FF}};
    set.ipv6 = {{Uint128{0x20010DB8} << 96, (Uint128{0x20010DB8} << 96) + 0xFF}};
    return set;
}

inline bool IsIpv6Menu(const std::string &menu) { return menu.starts_with("ipv6"); }

// The script writer's own CIDR list of `set`, per menu, for the families
// the target takes.
inline std::map<std::string, std::vector<std::string>> CidrBlocks(const prefixes::ScriptTarget &target,
                                                                  const addresses::AddressSet &set) {
    std::map<std::string, std::vector<std::string>> blocks;
    for (const bool ipv6 : {false, true}) {
        if (!(ipv6 ? target.families.ipv6 : target.families.ipv4)) continue;
        addresses::AddressSet family;
        if (ipv6) {
            family.ipv6 = set.ipv6;
        } else {
            family.ipv4 = set.ipv4;
        }
        const std::string text = Collect([&](const prefixes::TextSink &sink) { prefixes::WriteCidrList(family, sink); });
        for (std::size_t start = 0; start < text.size();) {
            const auto end = text.find('\n', start);
            blocks[MenuOf(target, ipv6)].push_back(text.substr(start, end - start));
            start = end + 1;
        }
    }
    return blocks;
}

// An entry of the list as a run would add it.
inline std::map<std::string, std::string> EntryOf(const prefixes::ScriptTarget &target, const std::string &address) {
    if (target.form == prefixes::ListForm::Route) {
        return {{"dst-address", address},
                {"gateway", target.gateway},
                {"routing-table", target.routingTable.empty() ? "main" : target.routingTable},
                {"comment", target.tag}};
    }
    return {{"list", target.list}, {"address", address}, {"comment", target.tag}};
}

// The routing table an admin made before adding routes to it by hand.
inline void EnsureTable(routeros_model::Router &router, const prefixes::ScriptTarget &target, bool fib = true) {
    if (target.form != prefixes::ListForm::Route || target.routingTable.empty()) return;
    for (const auto &item : router.Items("routing table")) {
        if (item.Get("name") == target.routingTable) return;
    }
    router.Add("routing table", {{"name", target.routingTable}, {"fib", fib ? "true" : "false"}});
}

// An entry of the admin's, under a comment of its own, holding `address` in
// the list's table or list.
inline void AddAdminEntry(routeros_model::Router &router, const prefixes::ScriptTarget &t, const std::string &address,
                          bool disabled) {
    EnsureTable(router, t);
    auto entry = EntryOf(t, address);
    entry["comment"] = "the admin's";
    if (disabled) entry["disabled"] = "true";
    router.Add(MenuOf(t, false), entry);
}

// Another list a router holds beside this one: another gateway in the same
// table, or another address list, each with its default tag; and a list in
// another table under the very same tag.
inline std::vector<prefixes::ScriptTarget> Neighbours(const prefixes::ScriptTarget &target) {
    prefixes::ScriptTarget other = target;
    prefixes::ScriptTarget sameTag = target;
    if (target.form == prefixes::ListForm::Route) {
        other.gateway = "192.0.2.99";
        sameTag.routingTable = "elsewhere";
    } else {
        other.list = "cu";
        sameTag.list = "elsewhere";
    }
    return {WithDefaultTag(other), sameTag};
}

// How a test names an address: as the router shows it, or as a script's
// map files it (delivery/ScriptKeys.h), which has the same signature.
using AddressName = std::string (*)(std::string_view text, bool ipv6);
inline std::string AsShown(std::string_view text, bool) { return std::string(text); }

// The addresses that enabled entries of the list's table or address list
// hold, under any comment.
inline std::set<std::string> HeldInPlace(const routeros_model::Router &router, const prefixes::ScriptTarget &target,
                                         AddressName name) {
    std::set<std::string> held;
    for (const bool ipv6 : {false, true}) {
        for (const auto &item : router.Items(MenuOf(target, ipv6))) {
            if (OfList(item, target) && item.Get("disabled") != "true") held.insert(name(AddressOf(item), ipv6));
        }
    }
    return held;
}

// The text an entry is added with for an address of a test's expected map.
using EntryAddress = std::string (*)(const prefixes::ScriptTarget &target, const std::string &menu,
                                     const std::string &address);

// What a run stopped halfway through its adds leaves: every other address of
// `expected` added where the router does not hold it yet, `name` naming a
// held address as `expected` does.
inline void AddEveryOtherMissing(routeros_model::Router &router, const prefixes::ScriptTarget &target,
                                 const std::map<std::string, std::multiset<std::string>> &expected, AddressName name,
                                 EntryAddress written) {
    std::size_t i = 0;
    for (const auto &[menu, addresses] : expected) {
        for (const auto &address : addresses) {
            if (i++ % 2 != 0) continue;
            bool held = false;
            for (const auto &item : router.Items(menu)) held = held || name(AddressOf(item), IsIpv6Menu(menu)) == address;
            if (!held) router.Add(menu, EntryOf(target, written(target, menu, address)));
        }
    }
}

// The addresses of `expected` that `before` holds already: a run must never
// leave one of them without its entry, not even between two writes.
inline std::set<std::string> KeptThroughout(const std::map<std::string, std::multiset<std::string>> &expected,
                                            const std::set<std::string> &before) {
    std::set<std::string> kept;
    for (const auto &[menu, addresses] : expected) {
        for (const auto &address : addresses) {
            if (before.contains(address)) kept.insert(address);
        }
    }
    return kept;
}

// After a run that succeeded, every entry of the list is in use: enabled,
// and a route through the list's gateway.
inline void ExpectEntriesInUse(const routeros_model::Router &router, const prefixes::ScriptTarget &target) {
    for (const bool ipv6 : {false, true}) {
        for (const auto &item : router.Items(MenuOf(target, ipv6))) {
            if (item.Get("comment") != target.tag || !OfList(item, target)) continue;
            EXPECT_EQ(item.Get("disabled"), "false") << AddressOf(item);
            if (target.form == prefixes::ListForm::Route) {
                EXPECT_EQ(item.Get("gateway"), target.gateway);
            }
        }
    }
}

struct PriorState {
    const char *what;
    std::function<void(routeros_model::Router &, const prefixes::ScriptTarget &)> make;
    // What the list's own entries lack at the end: an address an enabled
    // entry of the admin's holds in an address list.
    bool adminHoldsHost = false;
    // An address list cannot hold an address it must: the run stops.
    bool listStops = false;
};

// Puts a whole list on a router as the test's way of delivering it leaves it.
using LoadList =
    std::function<void(routeros_model::Router &, const prefixes::ScriptTarget &, const addresses::AddressSet &)>;

// The states a router is found in whatever delivers the list; `today` is
// the set the run brings the list to.
inline std::vector<PriorState> PriorStates(const LoadList &load, const addresses::AddressSet &today) {
    using prefixes::ListForm;
    using prefixes::ScriptTarget;
    using routeros_model::Router;
    return {
        {"nothing", [](Router &, const ScriptTarget &) {}},
        {"yesterday's list", [load](Router &router, const ScriptTarget &t) { load(router, t, Yesterday()); }},
        {"today's list already", [load, today](Router &router, const ScriptTarget &t) { load(router, t, today); }},
        {"entries removed, disabled, moved and re-addressed by hand",
         [load, today](Router &router, const ScriptTarget &t) {
             load(router, t, today);
             const std::string menu = MenuOf(t, false);
             const auto items = router.Items(menu);
             router.Remove(menu, items[0].id);
             router.Set(menu, items[1].id, "disabled", "yes");
             if (t.form == ListForm::Route) {
                 router.Set(menu, items[2].id, "gateway", "198.51.100.7");
                 router.Set(menu, items[3].id, "dst-address", "203.0.113.0/24");
             } else {
                 router.Set(menu, items[2].id, "address", "203.0.113.0/24");
             }
         }},
        {"one of the list's addresses held under the admin's own comment",
         [](Router &router, const ScriptTarget &t) {
             AddAdminEntry(router, t, t.form == ListForm::Route ? "10.0.0.1/32" : "10.0.0.1", false);
         },
         true},
        {"other lists beside it",
         [load, today](Router &router, const ScriptTarget &t) {
             for (const auto &neighbour : Neighbours(t)) load(router, neighbour, today);
             load(router, t, Yesterday());
         }},
    };
}

} // namespace quendrel::prefixes_test
