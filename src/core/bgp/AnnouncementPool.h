#pragma once

#include "addresses/AddressSet.h"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

// Every prefix announced in one or more BGP tables, with two facts each, one
// bit per list a run builds: which lists choose an origin of any of its
// announcements, and which lists choose the AS just before the origin on
// every path seen for it (the upstream of a customer). That is all the
// classification needs, so the pool grows with the count of distinct
// prefixes, never with the count of peers or entries that repeat them, and
// every list is classified after one read of the tables.
namespace quendrel::bgp {

using addresses::Uint128;

// One bit per list: bit i stands for the i-th list.
using ListMask = std::uint32_t;
inline constexpr std::size_t kMaxLists = 32;

// The chosen origin ASes of each list, for a pool that serves several.
struct OriginLists {
    std::vector<std::vector<std::uint32_t>> lists; // at most kMaxLists
};

class AnnouncementPool {
public:
    // One list: `chosenOrigins` in any order; duplicates are fine.
    explicit AnnouncementPool(std::vector<std::uint32_t> chosenOrigins);
    // Several lists; throws std::length_error past kMaxLists.
    explicit AnnouncementPool(const OriginLists &origins);

    bool HasChosenOrigins() const noexcept { return !chosen_.empty(); }
    // The lists that choose `as`.
    ListMask ListsOf(std::uint32_t as) const noexcept;
    bool IsChosen(std::uint32_t origin) const noexcept { return ListsOf(origin) != 0; }
    std::size_t ListCount() const noexcept { return lists_; }

    // The lists whose customers will be asked of Classify, every list unless
    // told: a reader works out each route's upstream only when some list
    // here needs it, which is most of the cost of a path.
    void CountCustomersOnlyFor(ListMask lists) noexcept { upstreamLists_ = lists; }
    ListMask UpstreamLists() const noexcept { return upstreamLists_; }

    // One announcement of the prefix `base`/`length` (host bits clear):
    // `origins`, the lists that choose its origin; `upstreams`, the lists
    // that choose the AS just before the origin on its path (0 where the
    // path has none, or the table shows no path). A default route is pooled
    // as announced but never chosen.
    void AddIpv4(std::uint32_t base, int length, ListMask origins, ListMask upstreams = 0) {
        ipv4_.Add(base, length, origins, upstreams);
    }
    void AddIpv6(Uint128 base, int length, ListMask origins, ListMask upstreams = 0) {
        ipv6_.Add(base, length, origins, upstreams);
    }

    // Brackets the announcements of one table, to count its distinct prefixes.
    void BeginSource();
    std::uint64_t EndSource();

    // Adds to `set` every address of the chosen families whose longest
    // announced covering prefix has an origin the first list chooses. The
    // pooled prefixes of every table count together: a more-specific from
    // one table carves a block of another.
    void AddTakenTo(addresses::AddressSet &set, const addresses::Families &families);

    // What each list takes, after the same longest match: `byOrigin[i]` the
    // addresses whose longest prefix has an origin list i chooses;
    // `asCustomers[i]`, for the lists in `customerLists` (which must be
    // among UpstreamLists()), those whose longest prefix has none, but every
    // path of which reaches its origin through an AS the list chooses. Both
    // sized ListCount(), not normalized.
    void Classify(std::vector<addresses::AddressSet> &byOrigin, std::vector<addresses::AddressSet> &asCustomers,
                  ListMask customerLists, const addresses::Families &families);

private:
    template <typename Address> struct Announced {
        Address base{};
        std::uint8_t length = 0;
        ListMask origins = 0;
        ListMask upstreams = 0; // the lists every path so far reached the origin through
    };

    template <typename Address> class Family {
    public:
        void Add(Address base, int length, ListMask origins, ListMask upstreams) {
            if (length == 0) origins = upstreams = 0;
            if (entries_.size() > sourceStart_) {
                Announced<Address> &last = entries_.back();
                if (last.base == base && last.length == length) {
                    last.origins |= origins;
                    last.upstreams &= upstreams;
                    return;
                }
            }
            entries_.push_back({base, static_cast<std::uint8_t>(length), origins, upstreams});
            if (entries_.size() >= compactAt_) Compact(sourceStart_);
        }
        void BeginSource() { sourceStart_ = entries_.size(); }
        std::uint64_t EndSource();
        // Calls `span(first, last, origins, upstreams)` for every stretch of
        // addresses decided by one announced prefix, in address order.
        template <typename Span> void Sweep(Span &&span);

    private:
        void Compact(std::size_t from);

        std::vector<Announced<Address>> entries_;
        std::size_t sourceStart_ = 0;
        std::size_t compactAt_ = kFirstCompaction;
        static constexpr std::size_t kFirstCompaction = std::size_t{1} << 20;
    };

    std::vector<std::pair<std::uint32_t, ListMask>> chosen_; // by AS, sorted
    std::size_t lists_ = 1;
    ListMask upstreamLists_ = ~ListMask{0};
    Family<std::uint32_t> ipv4_;
    Family<Uint128> ipv6_;
};

} // namespace quendrel::bgp
