#pragma once

#include "platform/UserSettings.h"

#include <QString>

namespace quendrel {

// The file a list goes to when the user names none, beside the program: named
// after the list, so that lists with another table, gateway or address list
// do not write over each other, and never cnc.rsc, which is the stored route
// script's file. "routes-main-pppoe-out1.rsc", "list-telecom.rsc".
QString DefaultRouteListFileName(const platform::RouteListChoices &choices);

} // namespace quendrel
