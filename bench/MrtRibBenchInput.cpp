// The routing table of the BGP table benchmark: an MRT TABLE_DUMP_V2 RIB
// dump laid out like a route collector's, the same bytes on every machine for
// the same arguments (std::mt19937_64's sequence is fixed by the standard; no
// library distribution is used).
//
//   mrt_rib_bench_input rib PEERS PREFIXES
//       the dump, to standard output: a peer table of PEERS peers, then
//       PREFIXES IPv4 prefixes and PREFIXES / 10 IPv6 prefixes (default routes
//       included), each with one entry from every peer
//   mrt_rib_bench_input expect PEERS PREFIXES AS[,AS...]
//       the blocks that `quendrel-cli prefixes --family all --as cidr` must
//       print for that dump and those origin ASes, worked out from what the
//       generator announced rather than from the dump's bytes
//   mrt_rib_bench_input same RECORDS
//       a decompression bomb's content: one peer, then RECORDS RIB records
//       of the same prefix, 10.0.0.0/8 from AS 4134, numbered on by one
//
// The table: top-level blocks in address order with realistic lengths (most
// IPv4 prefixes /24, most IPv6 ones /48 or /32), nearly half of the larger
// ones followed by more-specifics, half of those announced by another AS.
// Paths are 2 to 8 AS numbers long (4 bytes each, as the format requires):
// the peer's AS, transit ASes, the origin's upstream and the origin, some with
// prepending. A few prefixes end in an AS_SET (with ATOMIC_AGGREGATE and
// AGGREGATOR), a few have a second origin seen by half the peers, and both
// default routes are announced by one of the origins the benchmark chooses,
// which must never be taken. IPv4 routes carry NEXT_HOP, IPv6 routes
// MP_REACH_NLRI with a 16- or 32-byte next hop; some entries carry MED and
// COMMUNITIES, which a reader has to step over.

#include "addresses/AddressText.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <string_view>
#include <vector>

using namespace quendrel::addresses;

namespace {

constexpr std::uint32_t kDumpTime = 1797062400; // 2026-12-12 08:00:00 UTC
constexpr std::uint16_t kTableDumpV2 = 13;
constexpr std::uint16_t kPeerIndexTable = 1;
constexpr std::uint16_t kRibIpv4Unicast = 2;
constexpr std::uint16_t kRibIpv6Unicast = 4;

// The origins `prefixes-bench` asks for, given shares of the table large
// enough that their lists have tens of thousands of blocks.
constexpr std::array<std::uint32_t, 4> kHeavyOrigins = {4134, 4837, 4809, 134774};
constexpr std::array<unsigned, 4> kHeavySharesPerMille = {25, 12, 6, 4};

constexpr std::array<std::uint32_t, 30> kTransits = {
    3356, 1299, 174,  2914, 6939, 6453, 3257, 6762, 7018, 3491,   6461,   1273,   5511,   12956,  9002,
    6830, 4637, 2497, 7473, 3320, 4766, 9498, 7922, 701,  262589, 263009, 267613, 328474, 199524, 37100};

constexpr std::array<std::uint32_t, 20> kPeerAses = {3333,  6939,   1299,   174,   20205, 34549, 8455,
                                                     13030, 25152,  3356,   207564, 211380, 50304, 37100,
                                                     6762,  49432,  39120,  59891,  8218,  264479};

class Bytes {
public:
    void U8(unsigned value) { data_.push_back(static_cast<std::uint8_t>(value & 0xFF)); }
    void U16(unsigned value) {
        U8(value >> 8);
        U8(value);
    }
    void U32(std::uint32_t value) {
        U16(value >> 16);
        U16(value & 0xFFFF);
    }
    void Append(const Bytes &other) { data_.insert(data_.end(), other.data_.begin(), other.data_.end()); }
    void Clear() { data_.clear(); }
    std::size_t Size() const { return data_.size(); }
    const std::vector<std::uint8_t> &Data() const { return data_; }
    void PatchU32(std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i) data_[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (24 - 8 * i));
    }

private:
    std::vector<std::uint8_t> data_;
};

struct Peer {
    bool ipv6 = false;
    bool as4 = false;
    std::uint32_t as = 0;
    std::uint32_t bgpId = 0;
    std::uint32_t ipv4 = 0;
    std::uint64_t ipv6Low = 0; // 2001:db8:: plus this
};

// One prefix as the expectation needs it: where it is, whether it sits inside
// the block announced before it, and every origin any peer saw.
struct Announcement {
    bool ipv6 = false;
    std::uint64_t start = 0; // IPv4: the address; IPv6: its top 64 bits
    int length = 0;
    bool moreSpecific = false;
    std::vector<std::uint32_t> origins;
};

class Output {
public:
    virtual ~Output() = default;
    virtual void PeerTable(const Bytes &record) = 0;
    virtual void Prefix(const Announcement &announcement, const Bytes &record) = 0;
};

// Ranges of IPv4 space no operator announces; blocks jump over them.
struct Range {
    std::uint64_t first;
    std::uint64_t end;
};
constexpr std::array<Range, 8> kIpv4Reserved = {{{0x0A000000, 0x0B000000},
                                                 {0x64400000, 0x64800000},
                                                 {0x7F000000, 0x80000000},
                                                 {0xA9FE0000, 0xA9FF0000},
                                                 {0xAC100000, 0xAC200000},
                                                 {0xC0A80000, 0xC0A90000},
                                                 {0xC6120000, 0xC6140000},
                                                 {0xC0000200, 0xC0000300}}};
constexpr std::uint64_t kIpv4Limit = 0xE0000000; // 224.0.0.0

struct LengthShare {
    int length;
    unsigned share; // of 2000
};
constexpr std::array<LengthShare, 12> kIpv4Lengths = {{{13, 1},
                                                       {14, 2},
                                                       {15, 4},
                                                       {16, 28},
                                                       {17, 20},
                                                       {18, 36},
                                                       {19, 70},
                                                       {20, 110},
                                                       {21, 140},
                                                       {22, 280},
                                                       {23, 240},
                                                       {24, 1069}}};
constexpr std::array<LengthShare, 16> kIpv6Lengths = {{{20, 4},
                                                       {24, 6},
                                                       {28, 10},
                                                       {29, 160},
                                                       {30, 10},
                                                       {31, 10},
                                                       {32, 400},
                                                       {33, 20},
                                                       {34, 10},
                                                       {35, 10},
                                                       {36, 80},
                                                       {40, 160},
                                                       {44, 120},
                                                       {46, 40},
                                                       {47, 20},
                                                       {48, 940}}};

class TableGenerator {
public:
    TableGenerator(unsigned peers, std::uint64_t ipv4Prefixes, Output &output)
        : ipv4Prefixes_(ipv4Prefixes), ipv6Prefixes_(ipv4Prefixes / 10), output_(output) {
        for (unsigned i = 0; i < peers; ++i) peers_.push_back(MakePeer(i));
    }

    // False when the IPv4 space ran out before every prefix was placed.
    bool Run() {
        WritePeerTable();
        if (!Family(false)) return false;
        return Family(true);
    }

private:
    std::uint64_t Below(std::uint64_t n) { return random_() % n; }
    bool Chance(unsigned perMille) { return Below(1000) < perMille; }

    static Peer MakePeer(unsigned i) {
        Peer peer;
        peer.as = i < kPeerAses.size() ? kPeerAses[i] : 65000 + i; // beyond 20 peers, private ASes
        peer.as4 = peer.as > 0xFFFF || i % 3 != 2;
        peer.ipv6 = i % 2 == 1;
        peer.bgpId = 0x0AFF0000 + i + 1;  // 10.255.x.y
        peer.ipv4 = 0xC6336400 + i % 250 + 1 + (i / 250) * 0x100; // 198.51.100.x and on
        peer.ipv6Low = i + 1;
        return peer;
    }

    std::uint32_t Origin() {
        const auto roll = Below(1000);
        unsigned below = 0;
        for (std::size_t i = 0; i < kHeavyOrigins.size(); ++i) {
            below += kHeavySharesPerMille[i];
            if (roll < below) return kHeavyOrigins[i];
        }
        // Some 80,000 other ASes, half with 2-byte numbers, half with 4-byte.
        const auto index = static_cast<std::uint32_t>(Below(80000));
        if (index < 40000) return 1000 + index == 23456 ? 23457 : 1000 + index;
        return 131072 + (index - 40000) * 7;
    }

    std::uint32_t Transit() { return kTransits[Below(kTransits.size())]; }

    template <std::size_t N> int Length(const std::array<LengthShare, N> &shares) {
        auto roll = Below(2000);
        for (const auto &share : shares) {
            if (roll < share.share) return share.length;
            roll -= share.share;
        }
        return shares.back().length;
    }

    void WritePeerTable() {
        Bytes body;
        body.U32(0xC0000201); // collector BGP ID 192.0.2.1
        body.U16(0);          // no view name
        body.U16(static_cast<unsigned>(peers_.size()));
        for (const auto &peer : peers_) {
            body.U8((peer.ipv6 ? 0x01 : 0) | (peer.as4 ? 0x02 : 0));
            body.U32(peer.bgpId);
            if (peer.ipv6) {
                AppendIpv6Address(body, 0x20010DB800000000ull, peer.ipv6Low);
            } else {
                body.U32(peer.ipv4);
            }
            if (peer.as4) {
                body.U32(peer.as);
            } else {
                body.U16(peer.as);
            }
        }
        Bytes record;
        Record(record, kPeerIndexTable, body);
        output_.PeerTable(record);
    }

    static void AppendIpv6Address(Bytes &out, std::uint64_t high, std::uint64_t low) {
        out.U32(static_cast<std::uint32_t>(high >> 32));
        out.U32(static_cast<std::uint32_t>(high));
        out.U32(static_cast<std::uint32_t>(low >> 32));
        out.U32(static_cast<std::uint32_t>(low));
    }

    static void Record(Bytes &record, std::uint16_t subtype, const Bytes &body) {
        record.Clear();
        record.U32(kDumpTime);
        record.U16(kTableDumpV2);
        record.U16(subtype);
        record.U32(static_cast<std::uint32_t>(body.Size()));
        record.Append(body);
    }

    static void Attribute(Bytes &out, unsigned flags, unsigned type, const Bytes &value) {
        if (value.Size() > 255) {
            out.U8(flags | 0x10);
            out.U8(type);
            out.U16(static_cast<unsigned>(value.Size()));
        } else {
            out.U8(flags);
            out.U8(type);
            out.U8(static_cast<unsigned>(value.Size()));
        }
        out.Append(value);
    }

    // Places the blocks of one family, more-specifics after their block,
    // until the family's count is reached.
    bool Family(bool ipv6) {
        const std::uint64_t wanted = ipv6 ? ipv6Prefixes_ : ipv4Prefixes_;
        const int bits = ipv6 ? 64 : 32; // IPv6 prefixes here are /64 or shorter
        const int longest = ipv6 ? 48 : 24;
        std::uint64_t cursor = ipv6 ? 0x2001020000000000ull : 0x01000000;
        std::uint64_t placed = 0;
        if (wanted > 0) {
            // The default route, from one of the origins the benchmark chooses.
            Announce(ipv6, 0, 0, false, kHeavyOrigins[0]);
            ++placed;
        }
        while (placed < wanted) {
            const int length = ipv6 ? Length(kIpv6Lengths) : Length(kIpv4Lengths);
            const std::uint64_t size = std::uint64_t{1} << (bits - length);
            if (Chance(100)) cursor += (Below(4) + 1) * (std::uint64_t{1} << (bits - longest));
            std::uint64_t start = (cursor + size - 1) & ~(size - 1);
            if (!ipv6) {
                for (bool moved = true; moved;) {
                    moved = false;
                    for (const auto &reserved : kIpv4Reserved) {
                        if (start < reserved.end && start + size > reserved.first) {
                            start = (reserved.end + size - 1) & ~(size - 1);
                            moved = true;
                        }
                    }
                }
                if (start + size > kIpv4Limit) return false;
            }
            cursor = start + size;
            const std::uint32_t owner = Origin();
            Announce(ipv6, start, length, false, owner);
            ++placed;
            if (length >= longest || !Chance(450)) continue;
            // More-specifics: some of the 2^depth equal parts of the block.
            const int depth = 1 + static_cast<int>(Below(static_cast<std::uint64_t>(std::min(longest - length, 4))));
            const unsigned parts = 1u << depth;
            auto chosen = static_cast<unsigned>(random_() & ((std::uint64_t{1} << parts) - 1));
            if (chosen == 0) chosen = 1;
            const std::uint64_t partSize = size >> depth;
            for (unsigned part = 0; part < parts && placed < wanted; ++part) {
                if ((chosen & (1u << part)) == 0) continue;
                const std::uint32_t origin = Chance(500) ? owner : Origin();
                Announce(ipv6, start + part * partSize, length + depth, true, origin);
                ++placed;
            }
        }
        return true;
    }

    // One prefix's RIB record, an entry from every peer.
    void Announce(bool ipv6, std::uint64_t start, int length, bool moreSpecific, std::uint32_t owner) {
        Announcement announcement;
        announcement.ipv6 = ipv6;
        announcement.start = start;
        announcement.length = length;
        announcement.moreSpecific = moreSpecific;
        announcement.origins.push_back(owner);

        // What every peer sees alike: the origin's upstream, the ORIGIN
        // code, prepending, an AS_SET ending the path, a second origin.
        const std::uint32_t upstream = Chance(700) ? Transit() : Origin();
        const unsigned originCode = Chance(850) ? 0 : (Chance(800) ? 2 : 1);
        const unsigned prepends = Chance(40) ? 1 + static_cast<unsigned>(Below(3)) : 0;
        std::vector<std::uint32_t> set;
        if (length > 0 && Chance(3)) {
            set.push_back(owner);
            const auto more = 1 + Below(3);
            for (std::uint64_t i = 0; i < more; ++i) set.push_back(Chance(200) ? kHeavyOrigins[1] : Origin());
            std::sort(set.begin(), set.end());
            set.erase(std::unique(set.begin(), set.end()), set.end());
            announcement.origins = set;
        }
        std::uint32_t secondOrigin = 0;
        if (length > 0 && set.empty() && Chance(5)) {
            secondOrigin = Origin();
            if (peers_.size() > 1) announcement.origins.push_back(secondOrigin);
        }

        Bytes body;
        body.U32(sequence_++);
        body.U8(static_cast<unsigned>(length));
        const int bits = ipv6 ? 64 : 32;
        for (int i = 0; i < (length + 7) / 8; ++i) body.U8(static_cast<unsigned>(start >> (bits - 8 - 8 * i)));
        body.U16(static_cast<unsigned>(peers_.size()));
        Bytes attributes;
        Bytes value;
        for (std::size_t p = 0; p < peers_.size(); ++p) {
            const Peer &peer = peers_[p];
            const std::uint32_t origin = secondOrigin != 0 && p % 2 == 1 ? secondOrigin : owner;
            attributes.Clear();

            value.Clear();
            value.U8(originCode);
            Attribute(attributes, 0x40, 1, value);

            // AS_PATH: 2 to 8 AS numbers.
            std::vector<std::uint32_t> path{peer.as};
            const auto roll = Below(100);
            const unsigned total = roll < 8 ? 2 : roll < 33 ? 3 : roll < 63 ? 4 : roll < 83 ? 5 : roll < 93 ? 6 : roll < 98 ? 7 : 8;
            // No AS twice: a path with a loop is one BGP never accepts.
            const auto absent = [&](std::uint32_t as) {
                return as != upstream && as != origin && std::find(path.begin(), path.end(), as) == path.end();
            };
            for (unsigned i = 3; i < total; ++i) {
                std::uint32_t transit = Transit();
                while (!absent(transit)) transit = Transit();
                path.push_back(transit);
            }
            if (total >= 3 && upstream != origin && std::find(path.begin(), path.end(), upstream) == path.end()) {
                path.push_back(upstream);
            }
            if (set.empty()) {
                path.push_back(origin);
                for (unsigned i = 0; i < prepends && path.size() < 8; ++i) path.push_back(origin);
            }
            value.Clear();
            value.U8(2); // AS_SEQUENCE
            value.U8(static_cast<unsigned>(path.size()));
            for (const auto as : path) value.U32(as);
            if (!set.empty()) {
                value.U8(1); // AS_SET
                value.U8(static_cast<unsigned>(set.size()));
                for (const auto as : set) value.U32(as);
            }
            Attribute(attributes, 0x40, 2, value);

            if (!ipv6) {
                value.Clear();
                value.U32(peer.ipv4);
                Attribute(attributes, 0x40, 3, value);
            }
            if (p % 4 == 1) {
                value.Clear();
                value.U32(static_cast<std::uint32_t>(Below(1000)));
                Attribute(attributes, 0x80, 4, value);
            }
            if (!set.empty()) {
                value.Clear();
                Attribute(attributes, 0x40, 6, value); // ATOMIC_AGGREGATE
                value.U32(upstream);
                value.U32(0x0A000000 + static_cast<std::uint32_t>(Below(1 << 24)));
                Attribute(attributes, 0xC0, 7, value); // AGGREGATOR
            }
            if (Chance(300)) {
                value.Clear();
                const auto communities = 1 + Below(4);
                for (std::uint64_t i = 0; i < communities; ++i) {
                    value.U16(peer.as > 0xFFFF ? 65535 : peer.as);
                    value.U16(static_cast<unsigned>(Below(1000)));
                }
                Attribute(attributes, 0xC0, 8, value);
            }
            if (ipv6) {
                value.Clear();
                const bool linkLocal = p % 3 == 0;
                value.U8(linkLocal ? 32 : 16);
                AppendIpv6Address(value, 0x20010DB800000000ull, peer.ipv6Low);
                if (linkLocal) AppendIpv6Address(value, 0xFE80000000000000ull, peer.ipv6Low);
                Attribute(attributes, 0x80, 14, value);
            }

            body.U16(static_cast<unsigned>(p));
            body.U32(kDumpTime - static_cast<std::uint32_t>(Below(60 * 86400)));
            body.U16(static_cast<unsigned>(attributes.Size()));
            body.Append(attributes);
        }
        Record(record_, ipv6 ? kRibIpv6Unicast : kRibIpv4Unicast, body);
        output_.Prefix(announcement, record_);
    }

    std::mt19937_64 random_{20261212};
    std::uint64_t ipv4Prefixes_;
    std::uint64_t ipv6Prefixes_;
    Output &output_;
    std::vector<Peer> peers_;
    std::uint32_t sequence_ = 0;
    Bytes record_;
};

class DumpOutput final : public Output {
public:
    void PeerTable(const Bytes &record) override { Write(record); }
    void Prefix(const Announcement &, const Bytes &record) override { Write(record); }

private:
    static void Write(const Bytes &record) {
        std::fwrite(record.Data().data(), 1, record.Size(), stdout);
    }
};

// The longest-match answer, from what was announced. Every more-specific lies
// inside the block announced just before it and beside its siblings, and none
// has more-specifics of its own, so a block and its parts decide its space:
// a part by its own origins, the rest of the block by the block's.
class ExpectedBlocks final : public Output {
public:
    explicit ExpectedBlocks(std::vector<std::uint32_t> chosen) : chosen_(std::move(chosen)) {}

    void PeerTable(const Bytes &) override {}

    void Prefix(const Announcement &announcement, const Bytes &) override {
        if (announcement.length == 0) return; // a default route is never taken
        if (!announcement.moreSpecific) FinishBlock();
        (announcement.moreSpecific ? parts_ : block_).push_back(announcement);
    }

    void Print() {
        FinishBlock();
        PrintFamily(ipv4_, false);
        PrintFamily(ipv6_, true);
    }

private:
    struct Span {
        std::uint64_t start;
        std::uint64_t end;
    };

    bool Taken(const Announcement &a) const {
        return std::any_of(a.origins.begin(), a.origins.end(), [&](std::uint32_t origin) {
            return std::find(chosen_.begin(), chosen_.end(), origin) != chosen_.end();
        });
    }

    static std::uint64_t End(const Announcement &a) {
        return a.start + (std::uint64_t{1} << ((a.ipv6 ? 64 : 32) - a.length));
    }

    void Take(bool ipv6, std::uint64_t start, std::uint64_t end) {
        if (start >= end) return;
        auto &spans = ipv6 ? ipv6_ : ipv4_;
        if (!spans.empty() && spans.back().end == start) {
            spans.back().end = end;
        } else {
            spans.push_back({start, end});
        }
    }

    void FinishBlock() {
        if (block_.empty()) return;
        const Announcement &block = block_.front();
        const bool blockTaken = Taken(block);
        std::uint64_t cursor = block.start;
        for (const auto &part : parts_) {
            if (blockTaken) Take(block.ipv6, cursor, part.start);
            if (Taken(part)) Take(part.ipv6, part.start, End(part));
            cursor = End(part);
        }
        if (blockTaken) Take(block.ipv6, cursor, End(block));
        block_.clear();
        parts_.clear();
    }

    static void PrintFamily(const std::vector<Span> &spans, bool ipv6) {
        const int bits = ipv6 ? 64 : 32;
        std::string line;
        for (const auto &span : spans) {
            for (std::uint64_t start = span.start; start < span.end;) {
                // The largest aligned block from `start` that stays in the span
                // (nothing here starts at 0 or spans half the space).
                int sizeBits = std::min(bits - 1, __builtin_ctzll(start));
                while ((std::uint64_t{1} << sizeBits) > span.end - start) --sizeBits;
                line.clear();
                if (ipv6) {
                    quendrel::addresses::AppendIpv6(line, static_cast<quendrel::addresses::Uint128>(start) << 64);
                } else {
                    quendrel::addresses::AppendIpv4(line, static_cast<std::uint32_t>(start));
                }
                std::printf("%s/%d\n", line.c_str(), bits - sizeBits);
                start += std::uint64_t{1} << sizeBits;
            }
        }
    }

    std::vector<std::uint32_t> chosen_;
    std::vector<Announcement> block_;
    std::vector<Announcement> parts_;
    std::vector<Span> ipv4_;
    std::vector<Span> ipv6_;
};

bool ParseNumber(const char *text, std::uint64_t max, std::uint64_t &out) {
    char *end = nullptr;
    errno = 0;
    const unsigned long long value = std::strtoull(text, &end, 10);
    if (errno != 0 || end == text || *end != '\0' || text[0] == '-' || value > max) return false;
    out = value;
    return true;
}

} // namespace

// The records of `mrt_rib_bench_input same`, laid out byte by byte.
void WriteSamePrefix(std::uint64_t records) {
    std::string out;
    const auto u8 = [&](unsigned v) { out += static_cast<char>(v & 0xFF); };
    const auto u16 = [&](unsigned v) { u8(v >> 8); u8(v); };
    const auto u32 = [&](std::uint32_t v) { u16(v >> 16); u16(v & 0xFFFF); };
    const auto header = [&](unsigned subtype, unsigned length) { u32(kDumpTime); u16(kTableDumpV2); u16(subtype); u32(length); };
    header(1, 4 + 2 + 2 + 1 + 4 + 4 + 4);
    u32(0xC0000201); u16(0); u16(1);
    u8(0x02); u32(0x0A000001); u32(0xC0000201); u32(64500);
    std::fwrite(out.data(), 1, out.size(), stdout);
    for (std::uint64_t i = 0; i < records; ++i) {
        out.clear();
        // sequence, /8, 10, one entry: peer 0, time, 21 bytes of ORIGIN and AS_PATH 64500 4134
        header(2, 4 + 1 + 1 + 2 + 2 + 4 + 2 + 4 + 13);
        u32(static_cast<std::uint32_t>(i)); u8(8); u8(10); u16(1);
        u16(0); u32(kDumpTime); u16(17);
        u8(0x40); u8(1); u8(1); u8(0);
        u8(0x40); u8(2); u8(10); u8(2); u8(2); u32(64500); u32(4134);
        std::fwrite(out.data(), 1, out.size(), stdout);
    }
}

int main(int argc, char **argv) {
    if (argc == 3 && std::strcmp(argv[1], "same") == 0) {
        std::uint64_t records = 0;
        if (!ParseNumber(argv[2], 1000000000, records)) return 2;
        static char buffer[1 << 20];
        std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);
        WriteSamePrefix(records);
        return std::fflush(stdout) == 0 ? 0 : 1;
    }
    const bool dump = argc == 4 && std::strcmp(argv[1], "rib") == 0;
    const bool expect = argc == 5 && std::strcmp(argv[1], "expect") == 0;
    if (!dump && !expect) {
        std::fprintf(stderr, "usage: %s rib PEERS PREFIXES | expect PEERS PREFIXES AS[,AS...] | same RECORDS\n", argv[0]);
        return 2;
    }
    std::uint64_t peers = 0;
    std::uint64_t prefixes = 0;
    if (!ParseNumber(argv[2], 1000, peers) || peers == 0) {
        std::fprintf(stderr, "%s: PEERS is a number from 1 to 1000, not '%s'\n", argv[0], argv[2]);
        return 2;
    }
    if (!ParseNumber(argv[3], 100000000, prefixes) || prefixes == 0) {
        std::fprintf(stderr, "%s: PREFIXES is a number from 1 to 100000000, not '%s'\n", argv[0], argv[3]);
        return 2;
    }
    static char buffer[1 << 20];
    std::setvbuf(stdout, buffer, _IOFBF, sizeof buffer);

    bool placed = false;
    if (dump) {
        DumpOutput output;
        placed = TableGenerator(static_cast<unsigned>(peers), prefixes, output).Run();
    } else {
        std::vector<std::uint32_t> chosen;
        std::string_view list = argv[4];
        while (!list.empty()) {
            const auto comma = list.find(',');
            const std::string item(list.substr(0, comma));
            std::uint64_t as = 0;
            if (!ParseNumber(item.c_str(), 0xFFFFFFFF, as)) {
                std::fprintf(stderr, "%s: '%s' is not an AS number\n", argv[0], item.c_str());
                return 2;
            }
            chosen.push_back(static_cast<std::uint32_t>(as));
            list = comma == std::string_view::npos ? std::string_view{} : list.substr(comma + 1);
        }
        ExpectedBlocks output(std::move(chosen));
        placed = TableGenerator(static_cast<unsigned>(peers), prefixes, output).Run();
        if (placed) output.Print();
    }
    if (!placed) {
        std::fprintf(stderr, "%s: %s IPv4 prefixes do not fit in the address space\n", argv[0], argv[3]);
        return 1;
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        std::fprintf(stderr, "%s: cannot write the output: %s\n", argv[0], std::strerror(errno));
        return 1;
    }
    return 0;
}
