#pragma once

#include "addresses/AddressSet.h"
#include "prefixes/TextSink.h"

#include <string>
#include <vector>

// The text written from a set of addresses: a plain CIDR list, or a RouterOS
// v7 script that loads the set's blocks as static routes or as a firewall
// address list. Scripts end their lines with CR LF, like the stored route
// script. Every writer hands its text to a sink in pieces. An address-list
// `add` is wrapped in `:do { ... } on-error={}`, so that an address the list
// already holds (under any comment) does not stop the import.
namespace quendrel::prefixes {

enum class ListForm { Cidr, Route, AddressList };

// Where the blocks go on the router. Texts are taken as they are; every one
// lands inside a quoted RouterOS string except an address gateway.
struct ScriptTarget {
    ListForm form = ListForm::Cidr;
    addresses::Families families;
    std::string gateway;      // routes: an IPv4 or IPv6 address, or an interface name
    std::string routingTable; // routes: empty for the main table
    std::string list;         // address lists: the list's name
    std::string tag;          // the comment that marks what the script adds
};

// The minimal cover of normalized `set`, one block per line ("192.0.2.0/24",
// LF), IPv4 first.
void WriteCidrList(const addresses::AddressSet &set, const TextSink &sink);

// `header` lines (without "# ") as comments, then for every chosen family:
// the menu, a `remove` of everything an earlier import with the same tag
// added, and an `add` per block of the minimal cover of normalized `set`.
void WriteFullScript(const ScriptTarget &target, const std::vector<std::string> &header, const addresses::AddressSet &set,
                     const TextSink &sink);

// `header` as comments, then per family with changes: an `add` per block in
// `added`, then a `remove` per block in `removed`, so that the router never
// lacks an address during the update.
void WriteDeltaScript(const ScriptTarget &target, const std::vector<std::string> &header, const addresses::BlockList &added,
                      const addresses::BlockList &removed, const TextSink &sink);

} // namespace quendrel::prefixes
