#include "addresses/AddressSet.h"

namespace quendrel::addresses {

void Normalize(AddressSet &set) {
    Normalize(set.ipv4);
    Normalize(set.ipv6);
}

AddressSet Subtract(const AddressSet &from, const AddressSet &taken) {
    return {Subtract(from.ipv4, taken.ipv4), Subtract(from.ipv6, taken.ipv6)};
}

BlockList Cover(const AddressSet &set) { return {CoverWithBlocks(set.ipv4), CoverWithBlocks(set.ipv6)}; }

BlockList BlocksNotIn(const BlockList &all, const BlockList &other) {
    return {BlocksNotIn(all.ipv4, other.ipv4), BlocksNotIn(all.ipv6, other.ipv6)};
}

} // namespace quendrel::addresses
