#pragma once

// Running the scripts the prefix builder writes in the /import model, and
// reading back what a list's entries are.

#include "RouterModel.h"
#include "delivery/RouteListScript.h"

#include <functional>
#include <map>
#include <set>
#include <string>
#include <string_view>

namespace quendrel::prefixes_test {

inline std::string Collect(const std::function<void(const prefixes::TextSink &)> &write) {
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

inline std::string MenuOf(const prefixes::ScriptTarget &target, bool ipv6) {
    const std::string family = ipv6 ? "ipv6" : "ip";
    return target.form == prefixes::ListForm::Route ? family + " route" : family + " firewall address-list";
}

inline bool OfList(const routeros_model::Item &item, const prefixes::ScriptTarget &target) {
    if (target.form == prefixes::ListForm::Route) {
        return item.Get("routing-table") == (target.routingTable.empty() ? "main" : target.routingTable);
    }
    return item.Get("list") == target.list;
}

inline std::string AddressOf(const routeros_model::Item &item) {
    const std::string route = item.Get("dst-address");
    return route.empty() ? item.Get("address") : route;
}

// The addresses of the list's entries (its tag, its table or address list)
// per menu; an address held twice is there twice.
inline std::map<std::string, std::multiset<std::string>> ListEntries(const routeros_model::Router &router,
                                                                      const prefixes::ScriptTarget &target) {
    std::map<std::string, std::multiset<std::string>> entries;
    for (const bool ipv6 : {false, true}) {
        const std::string menu = MenuOf(target, ipv6);
        for (const auto &item : router.Items(menu)) {
            if (item.Get("comment") == target.tag && OfList(item, target)) entries[menu].insert(AddressOf(item));
        }
    }
    return entries;
}

// Every item of the menus a target's lists live in, as text, for a check
// that what is not the list's was left as it was.
inline std::multiset<std::string> ItemsNotOf(const routeros_model::Router &router, const prefixes::ScriptTarget &target) {
    std::multiset<std::string> items;
    for (const bool ipv6 : {false, true}) {
        for (const auto &item : router.Items(MenuOf(target, ipv6))) {
            if (item.Get("comment") == target.tag && OfList(item, target)) continue;
            std::string text = item.id;
            for (const auto &[name, value] : item.properties) text += " " + name + "=" + value;
            items.insert(text);
        }
    }
    return items;
}

} // namespace quendrel::prefixes_test
