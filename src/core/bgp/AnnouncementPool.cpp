#include "bgp/AnnouncementPool.h"

#include <algorithm>
#include <bit>
#include <string>
#include <stdexcept>

using namespace quendrel::addresses;

namespace quendrel::bgp {

namespace {

std::vector<std::pair<std::uint32_t, ListMask>> ByAs(const OriginLists &origins) {
    if (origins.lists.size() > kMaxLists) {
        throw std::length_error("an announcement pool serves at most " + std::to_string(kMaxLists) + " lists");
    }
    std::vector<std::pair<std::uint32_t, ListMask>> byAs;
    for (std::size_t i = 0; i < origins.lists.size(); ++i) {
        for (const std::uint32_t as : origins.lists[i]) byAs.emplace_back(as, ListMask{1} << i);
    }
    std::ranges::sort(byAs);
    std::size_t kept = 0;
    for (std::size_t i = 0; i < byAs.size(); ++i) {
        if (kept > 0 && byAs[kept - 1].first == byAs[i].first) {
            byAs[kept - 1].second |= byAs[i].second;
        } else {
            byAs[kept++] = byAs[i];
        }
    }
    byAs.resize(kept);
    return byAs;
}

} // namespace

AnnouncementPool::AnnouncementPool(std::vector<std::uint32_t> chosenOrigins)
    : chosen_(ByAs(OriginLists{{std::move(chosenOrigins)}})) {}

AnnouncementPool::AnnouncementPool(const OriginLists &origins)
    : chosen_(ByAs(origins)), lists_(origins.lists.size()) {}

ListMask AnnouncementPool::ListsOf(std::uint32_t as) const noexcept {
    const auto at = std::ranges::lower_bound(chosen_, as, {}, &std::pair<std::uint32_t, ListMask>::first);
    return at != chosen_.end() && at->first == as ? at->second : 0;
}

void AnnouncementPool::BeginSource() {
    ipv4_.BeginSource();
    ipv6_.BeginSource();
}

std::uint64_t AnnouncementPool::EndSource() { return ipv4_.EndSource() + ipv6_.EndSource(); }

void AnnouncementPool::AddTakenTo(addresses::AddressSet &set, const addresses::Families &families) {
    const auto takeFirst = [](auto &taken) {
        return [&taken](auto first, auto last, ListMask origins, ListMask) {
            if ((origins & 1) != 0) taken.push_back({first, last});
        };
    };
    if (families.ipv4) ipv4_.Sweep(takeFirst(set.ipv4));
    if (families.ipv6) ipv6_.Sweep(takeFirst(set.ipv6));
}

void AnnouncementPool::Classify(std::vector<addresses::AddressSet> &byOrigin,
                                std::vector<addresses::AddressSet> &asCustomers, ListMask customerLists,
                                const addresses::Families &families) {
    if ((customerLists & ~upstreamLists_) != 0) {
        throw std::logic_error("customers asked of a pool told not to keep the upstreams they need");
    }
    byOrigin.assign(lists_, {});
    asCustomers.assign(lists_, {});
    // Spans of one family go to the lists their masks name; a mask is
    // walked bit by bit, so the cost follows the lists that take a span.
    const auto deal = [&](auto member) {
        return [&, member](auto first, auto last, ListMask origins, ListMask upstreams) {
            for (ListMask bits = origins; bits != 0; bits &= bits - 1) {
                (byOrigin[static_cast<std::size_t>(std::countr_zero(bits))].*member).push_back({first, last});
            }
            for (ListMask bits = upstreams & customerLists & ~origins; bits != 0; bits &= bits - 1) {
                (asCustomers[static_cast<std::size_t>(std::countr_zero(bits))].*member).push_back({first, last});
            }
        };
    };
    if (families.ipv4) ipv4_.Sweep(deal(&AddressSet::ipv4));
    if (families.ipv6) ipv6_.Sweep(deal(&AddressSet::ipv6));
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
            entries_[kept - 1].origins |= entries_[i].origins;
            entries_[kept - 1].upstreams &= entries_[i].upstreams;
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
template <typename Span>
void AnnouncementPool::Family<Address>::Sweep(Span &&span) {
    Compact(0);
    sourceStart_ = entries_.size();
    struct Open {
        Address last;
        ListMask origins;
        ListMask upstreams;
    };
    std::vector<Open> open;
    Address next = 0;     // the first address not yet decided
    bool finished = false; // every address up to the last one is decided
    const auto decideUpTo = [&](Address last, const Open &by) {
        if (finished || last < next) return;
        if ((by.origins | by.upstreams) != 0) span(next, last, by.origins, by.upstreams);
        if (last == addresses::kLastAddress<Address>) {
            finished = true;
        } else {
            next = last + 1;
        }
    };
    for (const auto &entry : entries_) {
        while (!open.empty() && open.back().last < entry.base) {
            decideUpTo(open.back().last, open.back());
            open.pop_back();
        }
        if (!open.empty() && entry.base > 0) decideUpTo(entry.base - 1, open.back());
        if (!finished && next < entry.base) next = entry.base;
        open.push_back({addresses::BlockLast(entry.base, entry.length), entry.origins, entry.upstreams});
    }
    while (!open.empty()) {
        decideUpTo(open.back().last, open.back());
        open.pop_back();
    }
}

template class AnnouncementPool::Family<std::uint32_t>;
template class AnnouncementPool::Family<Uint128>;

} // namespace quendrel::bgp
