#pragma once

#include "RouterOsInputChecks.h"

#include <string>
#include <string_view>

// The same four lines and the route script in the console syntax of RouterOS
// v7, whose console no longer knows some of the older lines' words (a simple
// queue has `target` instead of `dst-address` and no `interface`; `:for` takes
// `from=`/`to=`; `do=` takes a `{...}` block). Unlike the older lines, which
// copy every field byte for byte, these refuse a field the router would
// refuse (InvalidInput) and quote every text that lands inside a string, so
// the line is one command the router accepts as it stands. No line terminator
// is added.
namespace quendrel::v7 {

// `:for qos from=START to=END do={/queue simple add name=("PC" . $qos)
// target=("IP." . $qos) max-limit=UP/DOWN}`. In v7 `max-limit` is the
// target's upload/download, so upload comes first. Fields are checked in the
// order start, end (start <= end), ip, down, up; a bad bandwidth figure raises
// ConversionError, and as in the older line `down` is converted first.
std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up);

// Turns every dynamic ARP entry into a static one.
std::string BuildArpBinding();

// `/interface ethernet set [find name="LAN"] mac-address=MAC`.
std::string BuildMacChange(std::string_view lan, std::string_view mac);

// A dst-nat rule; fields are checked in the order wip, tcp, wport, nip, nport.
std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport);

// The stored script's routes as a v7 script: a "#" comment line, "/ip route",
// then one `add` line per route, every gateway the placeholder
// kGatewayPlaceholder; code page 936, CR LF line ends.
std::string BuildRouteScript();

} // namespace quendrel::v7
