#pragma once

#include <string>

#include "platform/UserSettings.h"

#include "prefixes/ListsBuild.h"
#include "prefixes/RouteListBuild.h"

namespace quendrel {

// The core's request for the dialog's choices, the same the command line
// makes for the same options. A choice the core cannot take is refused with
// std::runtime_error, under the label of the control it came from.
// The tag a list gets when its choices name none: the list's own, as the
// command line gives it.
std::string DefaultTagFromChoices(const platform::RouteListChoices &choices);

prefixes::RouteListRequest RouteListRequestFromChoices(const platform::RouteListChoices &choices);

// The request of several lists: the sources, excludes and statuses of
// `choices`, each list's tag the tag given and its name (quendrel:NAME
// when none is given).
prefixes::RouteListsRequest RouteListsRequestFromChoices(const platform::RouteListChoices &choices,
                                                         prefixes::ListFileContent lists);

} // namespace quendrel
