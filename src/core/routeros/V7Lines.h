#pragma once

#include "routeros/V7InputChecks.h"

#include <string>
#include <string_view>

// The same four lines in the console syntax of RouterOS
// v7, whose console no longer knows some of the older lines' words (a simple
// queue has `target` instead of `dst-address` and no `interface`; `:for` takes
// `from=`/`to=`; `do=` takes a `{...}` block). Unlike the older lines, which
// copy every field byte for byte, these refuse a field the router would
// refuse, or that would make the line quietly do nothing (FieldRefused), and
// quote every text that lands inside a string, so the line is one command the
// router accepts as it stands. No line terminator is added.
//
// Each line has an undo line that takes back exactly what it adds and nothing
// else. Where what it adds cannot be told apart from the router's own entries
// by its fields (the ARP entries, the routes), the line tags it with a comment
// and the undo finds it by that comment.
namespace quendrel::v7 {

// The comment the ARP line tags its entries with. The undo line finds the
// entries by it, so they never change: a router set up
// by an older copy of the program must still be undone.
inline constexpr std::string_view kArpBindingComment = "Quendrel ARP binding";

// `:for qos from=START to=END do={/queue simple add name=("PC" . $qos)
// target=("IP." . $qos) max-limit=UP/DOWN}`. In v7 `max-limit` is the
// target's upload/download, so upload comes first; the figures are kilobytes
// a second, written as bits a second (see RequireBandwidth). Fields are
// checked in the order start, end (start <= end), ip, down, up; a figure the
// integer rules refuse raises NotANumber, and as in the older line
// `down` is converted first.
std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up);

// Removes the queues the loop names for the same range and name prefix:
// `:for qos from=START to=END do={/queue simple remove [find name=("PC" . $qos)]}`.
// Queue names are unique on the router, so the name alone finds each one.
std::string BuildQueueUndo(std::string_view startip, std::string_view endip, std::string_view pc);

// Turns every dynamic ARP entry into a static one tagged kArpBindingComment.
std::string BuildArpBinding();

// Removes the ARP entries tagged kArpBindingComment.
std::string BuildArpUndo();

// `/interface ethernet set [find name="LAN"] mac-address=MAC`; fields are
// checked in the order lan (not empty), mac.
std::string BuildMacChange(std::string_view lan, std::string_view mac);

// Gives the interface back its factory address:
// `/interface ethernet reset-mac-address [find name="LAN"]`.
std::string BuildMacUndo(std::string_view lan);

// A dst-nat rule; fields are checked in the order wip, tcp (a protocol with
// ports), wport, nip, nport.
std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport);

// Removes the rules that have every property the port-mapping line gives,
// with the same checks.
std::string BuildPortMappingUndo(std::string_view wip, std::string_view tcp, std::string_view wport,
                                 std::string_view nip, std::string_view nport);

} // namespace quendrel::v7
