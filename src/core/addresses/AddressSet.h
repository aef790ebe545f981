#pragma once

#include "addresses/AddressIntervals.h"

#include <vector>

// The addresses of both families, and the CIDR blocks that cover them.
namespace quendrel::addresses {

// Which address families are read; entries of the others are skipped.
struct Families {
    bool ipv4 = true;
    bool ipv6 = false;
};

struct AddressSet {
    std::vector<Ipv4Interval> ipv4;
    std::vector<Ipv6Interval> ipv6;
};

// IPv4 blocks, then IPv6 blocks, each sorted by address.
struct BlockList {
    std::vector<Ipv4Block> ipv4;
    std::vector<Ipv6Block> ipv6;
    bool Empty() const noexcept { return ipv4.empty() && ipv6.empty(); }
};

// Sorts and merges both families in place.
void Normalize(AddressSet &set);

// The addresses of normalized `from` that are not in normalized `taken`.
AddressSet Subtract(const AddressSet &from, const AddressSet &taken);

// The minimal CIDR cover of a normalized set.
BlockList Cover(const AddressSet &set);

// The blocks of `all` that are not blocks of `other`. Minimal covers are
// unique, so for two covers this is exactly what changed between them.
BlockList BlocksNotIn(const BlockList &all, const BlockList &other);

} // namespace quendrel::addresses
