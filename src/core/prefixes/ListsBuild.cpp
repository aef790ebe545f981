#include "prefixes/ListsBuild.h"

#include "bgp/AnnouncementPool.h"
#include "choice/ChooseOrigins.h"

#include <optional>
#include <utility>

namespace quendrel::prefixes {

namespace {

// The way a list's addresses go, shared with the lists it must not claim an
// address with; none for an address list that may overlap.
std::optional<std::string> WayOf(const ListDefinition &definition) {
    if (definition.target.form == ListForm::Route) {
        return "route " + (definition.target.routingTable.empty() ? std::string("main") : definition.target.routingTable);
    }
    if (definition.overlap) return std::nullopt;
    return std::string("address lists");
}

// The request as the stages take it, split once.
struct SeveralListsStages {
    SourcesInput sources;
    ChoiceInput choice;
    std::vector<ListRules> lists;
    SeveralListsDelivery delivery;
};

SeveralListsStages Split(const RouteListsRequest &request) {
    SeveralListsStages stages;
    stages.sources.from = request.from;
    stages.sources.excludes = request.excludes;
    stages.sources.excludedFamilies = {false, false};
    stages.sources.oneList = false;
    stages.sources.progress = request.progress;
    if (!request.since.empty()) stages.sources.readLater.push_back(request.since);
    stages.delivery.listFile = request.lists.source;
    stages.delivery.excludes = request.excludes;
    stages.delivery.statuses = request.statuses;
    stages.delivery.since = request.since;
    stages.delivery.maxRemovedPercent = request.maxRemovedPercent;
    stages.delivery.allowShrinkOnce = request.allowShrinkOnce;
    stages.delivery.progress = request.progress;
    for (const ListDefinition &definition : request.lists.lists) {
        const std::string tag = request.tagPrefix + definition.name;
        stages.sources.selections.push_back({definition.countries, request.statuses, definition.target.families});
        stages.sources.excludedFamilies.ipv4 = stages.sources.excludedFamilies.ipv4 || definition.target.families.ipv4;
        stages.sources.excludedFamilies.ipv6 = stages.sources.excludedFamilies.ipv6 || definition.target.families.ipv6;
        stages.sources.keepAsNames = stages.sources.keepAsNames || ChoosesByRules(definition.origins);
        stages.sources.choosesOrigins = stages.sources.choosesOrigins || !definition.origins.Empty();
        stages.choice.lists.push_back(definition.origins);
        ListRules &rules = stages.lists.emplace_back();
        rules.name = definition.name;
        rules.tag = tag;
        rules.choosesCountries = !definition.countries.empty();
        rules.choosesOrigins = !definition.origins.Empty();
        rules.customers = rules.choosesOrigins && (definition.customers || request.withCustomers);
        rules.families = definition.target.families;
        rules.except = definition.except;
        rules.way = WayOf(definition);
        ListOfSeveral &delivered = stages.delivery.lists.emplace_back();
        delivered.name = definition.name;
        delivered.target = definition.target;
        delivered.target.tag = tag;
        delivered.countries = definition.countries;
        delivered.overlap = definition.overlap;
    }
    return stages;
}

} // namespace

std::unique_ptr<PreparedRouteList> PrepareRouteLists(const RouteListsRequest &request) {
    const std::size_t count = request.lists.lists.size();
    if (count == 0 || count > bgp::kMaxLists) {
        throw BadInput(request.lists.source + ": a list file holds 1 to " + std::to_string(bgp::kMaxLists) + " lists");
    }
    const SeveralListsStages stages = Split(request);
    SourcePools pools = ReadSources(stages.sources);
    ChosenOrigins chosen = ChooseOrigins(stages.choice, pools);
    ListSets sets = BuildListSets(stages.lists, std::move(pools), std::move(chosen));
    return DeliverLists(stages.delivery, std::move(sets));
}

} // namespace quendrel::prefixes
