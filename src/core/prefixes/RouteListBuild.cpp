#include "prefixes/RouteListBuild.h"

#include "choice/ChooseOrigins.h"

#include <utility>

namespace quendrel::prefixes {

namespace {

// The request as the stages take it, split once.
struct OneListStages {
    SourcesInput sources;
    ChoiceInput choice;
    OneListInput list;
    OneListDelivery delivery;
};

OneListStages Split(const RouteListRequest &request) {
    std::vector<std::string> readLater;
    if (!request.since.empty()) readLater.push_back(request.since);
    return {
        .sources = {.from = request.from,
                    .excludes = request.excludes,
                    .excludedFamilies = request.target.families,
                    .selections = {request.selection},
                    .oneList = true,
                    .keepAsNames = ChoosesByRules(request.origins),
                    .choosesOrigins = !request.origins.Empty(),
                    .readLater = std::move(readLater),
                    .progress = request.progress},
        .choice = {.lists = {request.origins}, .numbersAsGiven = true, .refuseUnusedRules = request.refuseUnusedFilters},
        .list = {.selection = request.selection,
                 .choosesOrigins = !request.origins.Empty(),
                 .choosesByNumber = !request.origins.originAs.empty(),
                 .firstRuleOption = ChoosesByRules(request.origins) ? FirstRuleOption(request.origins) : nullptr,
                 .withCustomers = request.withCustomers,
                 .refuseUnusedFilters = request.refuseUnusedFilters,
                 .statusesChosen = request.statusesChosen},
        .delivery = {.target = request.target,
                     .since = request.since,
                     .maxRemovedPercent = request.maxRemovedPercent,
                     .allowShrinkOnce = request.allowShrinkOnce,
                     .excludes = request.excludes,
                     .selection = request.selection,
                     .progress = request.progress},
    };
}

} // namespace

std::unique_ptr<PreparedRouteList> PrepareRouteList(const RouteListRequest &request) {
    const OneListStages stages = Split(request);
    SourcePools pools = ReadSources(stages.sources);
    ChosenOrigins chosen = ChooseOrigins(stages.choice, pools);
    ListSet list = BuildListSet(stages.list, std::move(pools), std::move(chosen));
    return DeliverList(stages.delivery, std::move(list));
}

} // namespace quendrel::prefixes
