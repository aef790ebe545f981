#pragma once

#include "addresses/AddressSet.h"

#include <cstddef>
#include <cstdint>
#include <vector>

// Every prefix announced in one or more BGP tables, with one fact each:
// whether any of its announcements has a chosen origin AS. That is all the
// classification needs, so the pool grows with the count of distinct
// prefixes, never with the count of peers or entries that repeat them.
namespace quendrel::bgp {

using addresses::Uint128;

class AnnouncementPool {
public:
    // `chosenOrigins` in any order; duplicates are fine.
    explicit AnnouncementPool(std::vector<std::uint32_t> chosenOrigins);

    const std::vector<std::uint32_t> &ChosenOrigins() const noexcept { return chosen_; }
    bool IsChosen(std::uint32_t origin) const noexcept;

    // One announcement of the prefix `base`/`length` (host bits clear).
    // A default route is pooled as announced but never chosen.
    void AddIpv4(std::uint32_t base, int length, bool chosenOrigin) { ipv4_.Add(base, length, chosenOrigin); }
    void AddIpv6(Uint128 base, int length, bool chosenOrigin) { ipv6_.Add(base, length, chosenOrigin); }

    // Brackets the announcements of one table, to count its distinct prefixes.
    void BeginSource();
    std::uint64_t EndSource();

    // Adds to `set` every address of the chosen families whose longest
    // announced covering prefix has a chosen origin. The pooled prefixes of
    // every table count together: a more-specific from one table carves a
    // block of another.
    void AddTakenTo(addresses::AddressSet &set, const addresses::Families &families);

private:
    template <typename Address> struct Announced {
        Address base{};
        std::uint8_t length = 0;
        bool chosen = false;
    };

    template <typename Address> class Family {
    public:
        void Add(Address base, int length, bool chosen) {
            if (length == 0) chosen = false;
            if (entries_.size() > sourceStart_) {
                Announced<Address> &last = entries_.back();
                if (last.base == base && last.length == length) {
                    last.chosen = last.chosen || chosen;
                    return;
                }
            }
            entries_.push_back({base, static_cast<std::uint8_t>(length), chosen});
            if (entries_.size() >= compactAt_) Compact(sourceStart_);
        }
        void BeginSource() { sourceStart_ = entries_.size(); }
        std::uint64_t EndSource();
        void AddTakenTo(std::vector<addresses::Interval<Address>> &taken);

    private:
        void Compact(std::size_t from);

        std::vector<Announced<Address>> entries_;
        std::size_t sourceStart_ = 0;
        std::size_t compactAt_ = kFirstCompaction;
        static constexpr std::size_t kFirstCompaction = std::size_t{1} << 20;
    };

    std::vector<std::uint32_t> chosen_;
    Family<std::uint32_t> ipv4_;
    Family<Uint128> ipv6_;
};

} // namespace quendrel::bgp
