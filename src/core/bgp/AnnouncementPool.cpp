#include "bgp/AnnouncementPool.h"

#include <algorithm>

using namespace quendrel::addresses;

namespace quendrel::bgp {

AnnouncementPool::AnnouncementPool(std::vector<std::uint32_t> chosenOrigins) : chosen_(std::move(chosenOrigins)) {
    std::ranges::sort(chosen_);
    chosen_.erase(std::unique(chosen_.begin(), chosen_.end()), chosen_.end());
}

bool AnnouncementPool::IsChosen(std::uint32_t origin) const noexcept {
    return std::binary_search(chosen_.begin(), chosen_.end(), origin);
}

void AnnouncementPool::BeginSource() {
    ipv4_.BeginSource();
    ipv6_.BeginSource();
}

std::uint64_t AnnouncementPool::EndSource() { return ipv4_.EndSource() + ipv6_.EndSource(); }

void AnnouncementPool::AddTakenTo(addresses::AddressSet &set, const addresses::Families &families) {
    if (families.ipv4) ipv4_.AddTakenTo(set.ipv4);
    if (families.ipv6) ipv6_.AddTakenTo(set.ipv6);
}

// Sorts the entries from `from` on by address, then length, and keeps one
// per prefix. A table read in prefix order is merged as it comes; only one
// whose repeats are scattered (a TABLE_DUMP file of several views, a text
// table in no order) is compacted here while it is read, whenever it has
// doubled, so memory stays within twice the distinct prefixes.
template <typename Address> void AnnouncementPool::Family<Address>::Compact(std::size_t from) {
    const auto before = [](const Announced<Address> &a, const Announced<Address> &b) {
        return a.base != b.base ? a.base < b.base : a.length < b.length;
    };
    const auto first = entries_.begin() + static_cast<std::ptrdiff_t>(from);
    if (!std::is_sorted(first, entries_.end(), before)) std::sort(first, entries_.end(), before);
    std::size_t kept = from;
    for (std::size_t i = from; i < entries_.size(); ++i) {
        if (kept > from && entries_[kept - 1].base == entries_[i].base && entries_[kept - 1].length == entries_[i].length) {
            entries_[kept - 1].chosen = entries_[kept - 1].chosen || entries_[i].chosen;
        } else {
            entries_[kept++] = entries_[i];
        }
    }
    entries_.resize(kept);
    compactAt_ = std::max(kFirstCompaction, 2 * entries_.size());
}

template <typename Address> std::uint64_t AnnouncementPool::Family<Address>::EndSource() {
    Compact(sourceStart_);
    const std::uint64_t distinct = entries_.size() - sourceStart_;
    sourceStart_ = entries_.size();
    return distinct;
}

// The entries in address-then-length order are the prefix tree walked depth
// first: a prefix is nested in every open one before it that still covers
// it. Each address is decided by the innermost open prefix, so the sweep
// keeps the open ones on a stack and hands the span from `next` up to a
// point to the prefix on top.
template <typename Address>
void AnnouncementPool::Family<Address>::AddTakenTo(std::vector<addresses::Interval<Address>> &taken) {
    Compact(0);
    sourceStart_ = entries_.size();
    struct Open {
        Address last;
        bool chosen;
    };
    std::vector<Open> open;
    Address next = 0;     // the first address not yet decided
    bool finished = false; // every address up to the last one is decided
    const auto decideUpTo = [&](Address last, bool chosen) {
        if (finished || last < next) return;
        if (chosen) taken.push_back({next, last});
        if (last == addresses::kLastAddress<Address>) {
            finished = true;
        } else {
            next = last + 1;
        }
    };
    for (const auto &entry : entries_) {
        while (!open.empty() && open.back().last < entry.base) {
            decideUpTo(open.back().last, open.back().chosen);
            open.pop_back();
        }
        if (!open.empty() && entry.base > 0) decideUpTo(entry.base - 1, open.back().chosen);
        if (!finished && next < entry.base) next = entry.base;
        open.push_back({addresses::BlockLast(entry.base, entry.length), entry.chosen});
    }
    while (!open.empty()) {
        decideUpTo(open.back().last, open.back().chosen);
        open.pop_back();
    }
}

template class AnnouncementPool::Family<std::uint32_t>;
template class AnnouncementPool::Family<Uint128>;

} // namespace quendrel::bgp
