#pragma once

#include "platform/UserSettings.h"

#include "prefixes/RouteListBuild.h"

namespace quendrel {

// The core's request for the dialog's choices, the same the command line
// makes for the same options. A choice the core cannot take is refused with
// std::runtime_error, under the label of the control it came from.
prefixes::RouteListRequest RouteListRequestFromChoices(const platform::RouteListChoices &choices);

} // namespace quendrel
