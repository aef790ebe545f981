#include "lists/ListSets.h"

#include "bgp/AnnouncementPool.h"
#include "lists/ReadTables.h"

#include <algorithm>
#include <memory>
#include <utility>

using namespace quendrel::addresses;

namespace quendrel::prefixes {

namespace {

AddressSet Union(const AddressSet &a, const AddressSet &b) {
    AddressSet both = a;
    both.ipv4.insert(both.ipv4.end(), b.ipv4.begin(), b.ipv4.end());
    both.ipv6.insert(both.ipv6.end(), b.ipv6.begin(), b.ipv6.end());
    Normalize(both);
    return both;
}

AddressSet Intersection(const AddressSet &a, const AddressSet &b) { return Subtract(a, Subtract(a, b)); }

bool IsEmpty(const AddressSet &set) { return set.ipv4.empty() && set.ipv6.empty(); }

void KeepFamilies(AddressSet &set, const Families &families) {
    if (!families.ipv4) set.ipv4.clear();
    if (!families.ipv6) set.ipv6.clear();
}

std::vector<SourceSummary> Summaries(SourcePools &pools) {
    std::vector<SourceSummary> summaries;
    for (auto &summary : pools.summaries) summaries.push_back(std::move(*summary));
    return summaries;
}

bool AnyRir(const std::vector<SourceSummary> &from) { return std::ranges::any_of(from, &SourceSummary::rir); }

bool AnyTable(const std::vector<SourceSummary> &from) {
    return std::ranges::any_of(from, [](const SourceSummary &source) { return source.table.has_value(); });
}

// The order lists take their addresses in: the file's, but each list after
// those it leaves addresses to. The file has no cycle of excepts.
std::vector<std::size_t> TakingOrder(const std::vector<ListRules> &lists) {
    std::vector<std::size_t> order;
    std::vector<bool> placed(lists.size(), false);
    while (order.size() < lists.size()) {
        for (std::size_t i = 0; i < lists.size(); ++i) {
            if (placed[i]) continue;
            const bool ready = std::ranges::all_of(lists[i].except, [&](std::size_t other) { return placed[other]; });
            if (!ready) continue;
            placed[i] = true;
            order.push_back(i);
            break;
        }
    }
    return order;
}

} // namespace

ListSet BuildListSet(const OneListInput &input, SourcePools pools, ChosenOrigins chosen) {
    ListSet result;
    result.origins = std::move(chosen.lists.front());
    const RirSelection &selection = input.selection;
    // Every BGP table is pooled with the others first and classified once,
    // so that a more-specific seen in one table carves a block announced in
    // another.
    bgp::AnnouncementPool tables(result.origins.ases);
    tables.CountCustomersOnlyFor(input.withCustomers ? 1 : 0);
    ReadTables(pools, tables);
    AddressSet &set = pools.sets.front();
    const AddressSet &excluded = pools.excluded;
    if (!input.withCustomers) {
        tables.AddTakenTo(set, selection.families);
    } else {
        std::vector<AddressSet> byOrigin;
        std::vector<AddressSet> asCustomers;
        tables.Classify(byOrigin, asCustomers, 1, selection.families);
        set.ipv4.insert(set.ipv4.end(), byOrigin[0].ipv4.begin(), byOrigin[0].ipv4.end());
        set.ipv6.insert(set.ipv6.end(), byOrigin[0].ipv6.begin(), byOrigin[0].ipv6.end());
        Normalize(set);
        Normalize(asCustomers[0]);
        result.customersAdded = Subtract(Subtract(asCustomers[0], set), excluded);
        set.ipv4.insert(set.ipv4.end(), asCustomers[0].ipv4.begin(), asCustomers[0].ipv4.end());
        set.ipv6.insert(set.ipv6.end(), asCustomers[0].ipv6.begin(), asCustomers[0].ipv6.end());
    }
    Normalize(set);
    if (!IsEmpty(excluded)) set = Subtract(set, excluded);
    result.set = std::move(set);
    result.from = Summaries(pools);

    const bool anyRir = AnyRir(result.from);
    const bool anyTable = AnyTable(result.from);
    if (input.refuseUnusedFilters && !selection.countries.empty() && !anyRir) {
        throw UnusedOption("--country", "none of the --from files is RIR statistics, the only data with countries");
    }
    if (input.refuseUnusedFilters && input.statusesChosen && !anyRir) {
        throw UnusedOption("--status", "none of the --from files is RIR statistics, the only data with statuses");
    }
    if (input.withCustomers && (!input.choosesOrigins || !anyTable)) {
        throw UnusedOption("--with-customers", "it counts the customers of the chosen origin ASes in BGP tables");
    }
    if (input.refuseUnusedFilters && input.choosesByNumber && !anyTable) {
        throw UnusedOption("--origin-as", kNoTable);
    }
    if (input.refuseUnusedFilters && input.firstRuleOption != nullptr && !anyTable) {
        throw UnusedOption(input.firstRuleOption, kNoTable);
    }
    return result;
}

ListSets BuildListSets(const std::vector<ListRules> &lists, SourcePools pools, ChosenOrigins chosen) {
    const std::size_t count = lists.size();
    ListSets result;
    Families anyFamily{false, false};
    bgp::OriginLists origins;
    bgp::ListMask customerLists = 0;
    for (std::size_t i = 0; i < count; ++i) {
        anyFamily.ipv4 = anyFamily.ipv4 || lists[i].families.ipv4;
        anyFamily.ipv6 = anyFamily.ipv6 || lists[i].families.ipv6;
        origins.lists.push_back(chosen.lists[i].ases);
        if (lists[i].customers) customerLists |= bgp::ListMask{1} << i;
    }
    result.origins = std::move(chosen);

    // Held only until its prefixes are dealt to the lists: the lists' sets
    // are worked out after, and should not stack on a million pooled prefixes.
    auto pool = std::make_unique<bgp::AnnouncementPool>(origins);
    pool->CountCustomersOnlyFor(customerLists);
    ReadTables(pools, *pool);
    result.from = Summaries(pools);
    const bool anyRir = AnyRir(result.from);
    const bool anyTable = AnyTable(result.from);
    for (std::size_t i = 0; i < count; ++i) {
        if (lists[i].choosesCountries && !anyRir) {
            throw IncompleteRequest("list '" + lists[i].name + "' chooses countries, and none of the sources is RIR "
                                    "statistics, the only data with countries",
                                    IncompleteRequest::Missing::RirForCountries, "--from", lists[i].name);
        }
        if (lists[i].choosesOrigins && !anyTable) {
            throw IncompleteRequest("list '" + lists[i].name + "' chooses origin ASes, and none of the sources is a "
                                    "BGP table, the only data with origin ASes",
                                    IncompleteRequest::Missing::TableForOrigins, "--from", lists[i].name);
        }
    }
    // Which RIR reader served which list: the lists with countries, in order.
    result.rirRecordsTaken.resize(count);
    for (const auto &summary : result.from) {
        if (!summary.rir) continue;
        std::size_t reader = 0;
        for (std::size_t i = 0; i < count; ++i) {
            if (!lists[i].choosesCountries) continue;
            result.rirRecordsTaken[i] = result.rirRecordsTaken[i].value_or(0) + summary.recordsTakenByList[reader++];
        }
    }

    std::vector<AddressSet> &fromRir = pools.sets;
    const AddressSet &excluded = pools.excluded;
    std::vector<AddressSet> byOrigin;
    std::vector<AddressSet> asCustomers;
    pool->Classify(byOrigin, asCustomers, customerLists, anyFamily);
    pool.reset();
    std::vector<AddressSet> raw(count);
    result.customersAdded.resize(count);
    for (std::size_t i = 0; i < count; ++i) {
        AddressSet &own = byOrigin[i];
        own.ipv4.insert(own.ipv4.end(), fromRir[i].ipv4.begin(), fromRir[i].ipv4.end());
        own.ipv6.insert(own.ipv6.end(), fromRir[i].ipv6.begin(), fromRir[i].ipv6.end());
        KeepFamilies(own, lists[i].families);
        Normalize(own);
        fromRir[i] = {};
        KeepFamilies(asCustomers[i], lists[i].families);
        Normalize(asCustomers[i]);
        if (lists[i].customers) result.customersAdded[i] = Subtract(Subtract(asCustomers[i], own), excluded);
        raw[i] = Subtract(Union(own, asCustomers[i]), excluded);
        own = {};
        asCustomers[i] = {};
    }

    // Each list in its turn takes what is left it in its way.
    result.sets.resize(count);
    result.gaveUp.resize(count);
    std::vector<bool> done(count, false);
    for (const std::size_t i : TakingOrder(lists)) {
        const auto &way = lists[i].way;
        AddressSet set = std::move(raw[i]);
        for (std::size_t j = 0; j < count; ++j) {
            if (!done[j]) continue;
            const bool sameWay = way && lists[j].way == way;
            const bool excepted = std::ranges::find(lists[i].except, j) != lists[i].except.end();
            if (!sameWay && !excepted) continue;
            AddressSet given = Intersection(set, result.sets[j]);
            if (IsEmpty(given)) continue;
            set = Subtract(set, given);
            result.gaveUp[i].emplace_back(lists[j].name, std::move(given));
        }
        if (IsEmpty(set)) {
            throw NothingMatched("list '" + lists[i].name + "' is left without addresses once the sources, its choice " +
                                 "and the lists it gives way to are read; a script would remove every entry tagged " +
                                 lists[i].tag + " and add nothing");
        }
        result.sets[i] = std::move(set);
        done[i] = true;
    }
    return result;
}

} // namespace quendrel::prefixes
