// MRT tables of every record type the reader takes, pooled and classified,
// against a reference that finds the longest announced prefix of each
// address the hard way.

#include "MrtBytes.h"
#include "TableFiles.h"
#include "addresses/AddressText.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <set>
#include <string>
#include <vector>

using namespace quendrel::addresses;

using namespace quendrel;
using namespace quendrel::mrt_bytes;
using addresses::Uint128;

namespace {

const std::vector<std::uint32_t> kChosen = {4134, 4812, 4200000001};

// One announced prefix and the origins its paths end in, as the test's
// author reads them from the paths.
struct Announcement {
    bool ipv6;
    Uint128 base;
    int length;
    std::set<std::uint32_t> origins;
};

Uint128 V4(const std::string &bytes) {
    Uint128 value = 0;
    for (const char c : bytes) value = (value << 8) | static_cast<unsigned char>(c);
    return value;
}

bool ReferenceTakes(const std::vector<Announcement> &table, bool ipv6, Uint128 address) {
    const int bits = ipv6 ? 128 : 32;
    int longest = -1;
    std::set<std::uint32_t> origins;
    for (const auto &a : table) {
        if (a.ipv6 != ipv6) continue;
        const bool covers = a.length == 0 || (address >> (bits - a.length)) == (a.base >> (bits - a.length));
        if (!covers || a.length < longest) continue;
        if (a.length > longest) origins.clear();
        longest = a.length;
        origins.insert(a.origins.begin(), a.origins.end());
    }
    if (longest <= 0) return false;
    for (const std::uint32_t as : kChosen) {
        if (origins.contains(as)) return true;
    }
    return false;
}

template <typename Address> bool SetHolds(const std::vector<addresses::Interval<Address>> &set, Address address) {
    for (const auto &interval : set) {
        if (interval.first <= address && address <= interval.last) return true;
    }
    return false;
}

// Both ends of every prefix and the addresses just outside them.
std::vector<Uint128> Probes(const std::vector<Announcement> &table, bool ipv6) {
    const int bits = ipv6 ? 128 : 32;
    const Uint128 top = ipv6 ? ~Uint128{0} : Uint128{0xFFFFFFFF};
    std::vector<Uint128> probes;
    for (const auto &a : table) {
        if (a.ipv6 != ipv6) continue;
        const Uint128 last = a.base | (a.length == 0 ? top : ((Uint128{1} << (bits - a.length)) - 1));
        probes.push_back(a.base);
        probes.push_back(last);
        probes.push_back(a.base + (last - a.base) / 2);
        if (a.base > 0) probes.push_back(a.base - 1);
        if (last < top) probes.push_back(last + 1);
    }
    return probes;
}

std::string AttributesFor(const Path &path) { return OriginAttribute() + PathAttribute(path); }

class LongestMatch : public ::testing::Test {
protected:
    test_files::TemporaryDirectory directory_{"bgp-longest"};
};

TEST_F(LongestMatch, EveryRecordTypePooledAcrossTablesMatchesTheReference) {
    std::vector<Announcement> table;
    const auto announce = [&](bool ipv6, const std::string &prefix, int length, std::set<std::uint32_t> origins) {
        table.push_back({ipv6, V4(prefix), length, std::move(origins)});
    };

    // A TABLE_DUMP_V2 file: three peers, one of them with a 2-byte AS.
    std::string v2 = PeerIndexTable({{Ipv4(192, 0, 2, 1), 64500}, {Ipv6(0x2001, 0xdb8), 64501}, {Ipv4(192, 0, 2, 3), 65000, false}}, "rrc00");
    v2 += RibRecord(2, Ipv4(10, 0, 0, 0), 8,
                    {{0, AttributesFor({{kAsSequence, {64500, 4134}}})},
                     {1, AttributesFor({{kAsSequence, {64501, 174, 4134}}})}});
    announce(false, Ipv4(10, 0, 0, 0), 8, {4134});
    // ADD-PATH: two paths from one peer, both to China Unicom.
    v2 += RibRecord(8, Ipv4(10, 1, 2, 0), 24,
                    {{0, AttributesFor({{kAsSequence, {64500, 4812}}}), 1},
                     {0, AttributesFor({{kAsSequence, {64500, 3356, 4812}}}), 2}});
    announce(false, Ipv4(10, 1, 2, 0), 24, {4812});
    // The default route, though its path ends in a chosen AS.
    v2 += RibRecord(2, Ipv4(0, 0, 0, 0), 0, {{2, AttributesFor({{kAsSequence, {65000, 4134}}})}});
    announce(false, Ipv4(0, 0, 0, 0), 0, {4134});
    // A path that ends in an AS_SET: each member is an origin.
    v2 += RibRecord(2, Ipv4(192, 0, 2, 0), 24, {{0, AttributesFor({{kAsSequence, {64500}}, {kAsSet, {7, 4134}}})}});
    announce(false, Ipv4(192, 0, 2, 0), 24, {7, 4134});
    // No AS at all (the collector's own route), over a chosen block: it carves.
    v2 += RibRecord(2, Ipv4(198, 51, 100, 0), 23, {{0, AttributesFor({{kAsSequence, {64500, 4134}}})}});
    announce(false, Ipv4(198, 51, 100, 0), 23, {4134});
    v2 += RibRecord(2, Ipv4(198, 51, 100, 0), 24, {{0, OriginAttribute()}, {1, AttributesFor({})}});
    announce(false, Ipv4(198, 51, 100, 0), 24, {});
    // A 4-byte origin, after a confederation segment.
    v2 += RibRecord(2, Ipv4(203, 0, 113, 0), 24,
                    {{0, AttributesFor({{kConfedSequence, {65010}}, {kAsSequence, {64500, 4200000001}}})}});
    announce(false, Ipv4(203, 0, 113, 0), 24, {4200000001});
    // A chosen more-specific inside another AS's block, and one shared by two origins.
    v2 += RibRecord(2, Ipv4(172, 16, 0, 0), 12, {{0, AttributesFor({{kAsSequence, {64500, 9999}}})}});
    announce(false, Ipv4(172, 16, 0, 0), 12, {9999});
    v2 += RibRecord(2, Ipv4(172, 16, 5, 0), 24,
                    {{0, AttributesFor({{kAsSequence, {64500, 9999}}})}, {1, AttributesFor({{kAsSequence, {4134}}})}});
    announce(false, Ipv4(172, 16, 5, 0), 24, {9999, 4134});
    // Skipped kinds: a chosen multicast route, a RIB_GENERIC record.
    v2 += RibRecord(3, Ipv4(11, 0, 0, 0), 8, {{0, AttributesFor({{kAsSequence, {4134}}})}});
    v2 += Record(13, 6, std::string("\0\0\0\0\0\x01\x01\x08\x0b\0\0", 11));
    // IPv6, plain and ADD-PATH, with a carve; a skipped IPv6 multicast route.
    v2 += RibRecord(4, Ipv6(0x240e, 0), 20, {{1, AttributesFor({{kAsSequence, {64501, 4134}}})}});
    announce(true, Ipv6(0x240e, 0), 20, {4134});
    v2 += RibRecord(10, Ipv6(0x240e, 0x0100), 24, {{1, AttributesFor({{kAsSequence, {64501, 9808}}}), 7}});
    announce(true, Ipv6(0x240e, 0x0100), 24, {9808});
    v2 += RibRecord(5, Ipv6(0x2408, 0), 16, {{1, AttributesFor({{kAsSequence, {4134}}})}});

    // A TABLE_DUMP file from another collector, with 2-byte paths.
    std::string v1;
    const std::string peer = Ipv4(192, 0, 2, 9);
    // This more-specific carves the /8 of the other file.
    v1 += TableDumpRecord(Ipv4(10, 1, 0, 0), 16, peer, 65000, OriginAttribute() + PathAttribute({{kAsSequence, {65000, 9999}}}, 2));
    announce(false, Ipv4(10, 1, 0, 0), 16, {9999});
    // AS_TRANS in the path; AS4_PATH holds the real origin.
    v1 += TableDumpRecord(Ipv4(20, 0, 0, 0), 8, peer, 65000,
                          PathAttribute({{kAsSequence, {65000, 23456}}}, 2) +
                              PathAttribute({{kAsSequence, {4200000001}}}, 4, 17));
    announce(false, Ipv4(20, 0, 0, 0), 8, {4200000001});
    // An AS4_PATH longer than the path is ignored.
    v1 += TableDumpRecord(Ipv4(21, 0, 0, 0), 8, peer, 65000,
                          PathAttribute({{kAsSequence, {65000, 4134}}}, 2) +
                              PathAttribute({{kAsSequence, {1, 2, 3}}}, 4, 17));
    announce(false, Ipv4(21, 0, 0, 0), 8, {4134});
    // The same prefix from a second peer; and an IPv6 route.
    v1 += TableDumpRecord(Ipv4(21, 0, 0, 0), 8, Ipv4(192, 0, 2, 10), 65001,
                          PathAttribute({{kAsSequence, {65001, 4134}}}, 2));
    v1 += TableDumpRecord(Ipv6(0x2a01, 0), 16, Ipv6(0x2001, 0xdb8), 65000,
                          PathAttribute({{kAsSequence, {65000, 4812}}}, 2));
    announce(true, Ipv6(0x2a01, 0), 16, {4812});

    bgp::AnnouncementPool pool(kChosen);
    const auto summaryV2 = bgp_test::ReadMrtBytes(directory_.Path() / "bview", SequenceNumbered(v2), pool);
    const auto summaryV1 = bgp_test::ReadMrtBytes(directory_.Path() / "rib", SequenceNumbered(v1), pool);
    addresses::AddressSet set;
    pool.AddTakenTo(set, {true, true});
    addresses::Normalize(set);

    for (const bool ipv6 : {false, true}) {
        for (const Uint128 address : Probes(table, ipv6)) {
            std::string text;
            ipv6 ? addresses::AppendIpv6(text, address) : addresses::AppendIpv4(text, static_cast<std::uint32_t>(address));
            SCOPED_TRACE(text);
            const bool taken = ipv6 ? SetHolds(set.ipv6, address) : SetHolds(set.ipv4, static_cast<std::uint32_t>(address));
            EXPECT_EQ(taken, ReferenceTakes(table, ipv6, address));
        }
    }

    EXPECT_EQ(summaryV2.format, "MRT TABLE_DUMP_V2");
    EXPECT_EQ(summaryV2.dumpTime, 1765526400);
    EXPECT_EQ(summaryV2.peers, 3u);
    EXPECT_EQ(summaryV2.entries, 15u);
    EXPECT_EQ(summaryV2.prefixes, 11u);
    EXPECT_EQ(summaryV2.skipped, (std::vector<std::pair<std::string, std::uint64_t>>{
                                     {"RIB_IPV4_MULTICAST", 1}, {"RIB_IPV6_MULTICAST", 1}, {"RIB_GENERIC", 1}}));
    EXPECT_EQ(summaryV1.format, "MRT TABLE_DUMP");
    EXPECT_EQ(summaryV1.peers, 3u);
    EXPECT_EQ(summaryV1.entries, 5u);
    EXPECT_EQ(summaryV1.prefixes, 4u);
}

// The customers of AS 100: prefixes whose every path reaches the origin
// straight through it. The path is read from its end, so the cases put the
// upstream across segment boundaries, behind prepends, behind sets and
// confederations.
TEST_F(LongestMatch, UpstreamIsTheLastDifferentAsOfTheFinalSequences) {
    struct Case {
        Path path;
        bool customer;
    };
    const std::vector<Case> cases = {
        {{{kAsSequence, {64500, 100, 200}}}, true},
        {{{kAsSequence, {64500, 100, 200, 200, 200}}}, true},
        {{{kAsSequence, {64500, 100}}, {kAsSequence, {200}}}, true},
        {{{kAsSequence, {64500, 100, 200}}, {kAsSequence, {200, 200}}}, true},
        {{{kAsSequence, {64500, 200, 100}}, {kAsSequence, {200}}}, true},
        {{{kAsSequence, {100, 200, 100, 200}}}, true},
        {{{kAsSequence, {100, 200}}, {kAsSequence, {300, 200}}}, false},
        {{{kAsSequence, {100, 200}}, {kAsSequence, {200, 300}}}, false},
        {{{kAsSequence, {64500, 100}}, {kAsSet, {200}}}, false},
        {{{kAsSet, {100}}, {kAsSequence, {200, 200}}}, false},
        {{{kAsSequence, {64500, 100}}, {kConfedSequence, {65001}}, {kAsSequence, {200}}}, false},
        {{{kAsSequence, {64500, 100, 200}}, {kConfedSequence, {65001}}}, false},
        {{{kAsSequence, {200, 200}}}, false},
        {{{kAsSequence, {100}}}, false},
    };
    std::string table = PeerIndexTable({{Ipv4(192, 0, 2, 1), 64500}});
    std::vector<addresses::Ipv4Interval> expected;
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const auto third = static_cast<unsigned char>(i);
        table += RibRecord(2, Ipv4(10, 0, third, 0), 24, {{0, AttributesFor(cases[i].path)}});
        const std::uint32_t first = 0x0A000000u | (std::uint32_t{third} << 8);
        if (cases[i].customer) expected.push_back({first, first + 255});
    }
    for (const bool told : {false, true}) {
        SCOPED_TRACE(told ? "told which lists count customers" : "every list counts customers");
        bgp::AnnouncementPool pool(bgp::OriginLists{{{100}}});
        if (told) pool.CountCustomersOnlyFor(1);
        bgp_test::ReadMrtBytes(directory_.Path() / "bview", SequenceNumbered(table), pool);
        std::vector<addresses::AddressSet> byOrigin;
        std::vector<addresses::AddressSet> customers;
        pool.Classify(byOrigin, customers, 1, {true, false});
        EXPECT_EQ(customers[0].ipv4, expected);
    }
    // A pool told no list counts customers never claims any.
    bgp::AnnouncementPool pool(bgp::OriginLists{{{100}}});
    pool.CountCustomersOnlyFor(0);
    bgp_test::ReadMrtBytes(directory_.Path() / "bview", SequenceNumbered(table), pool);
    std::vector<addresses::AddressSet> byOrigin;
    std::vector<addresses::AddressSet> customers;
    EXPECT_THROW(pool.Classify(byOrigin, customers, 1, {true, false}), std::logic_error);
}

// The pool keeps one entry per prefix whatever the order its repeats come
// in: a table far larger than its distinct prefixes, read in scattered
// order, classifies as its few prefixes do.
TEST(AnnouncementPool, ScatteredRepeatsPoolToTheirPrefixes) {
    bgp::AnnouncementPool pool({4134});
    pool.BeginSource();
    for (std::uint32_t round = 0; round < 3'000'000; ++round) {
        const std::uint32_t which = (round * 7919u) % 3;
        if (which == 0) pool.AddIpv4(0x0A000000, 8, false);
        if (which == 1) pool.AddIpv4(0x0A010000, 16, round == 5);
        if (which == 2) pool.AddIpv4(0x0A010100, 24, false);
    }
    EXPECT_EQ(pool.EndSource(), 3u);
    addresses::AddressSet set;
    pool.AddTakenTo(set, {true, false});
    addresses::Normalize(set);
    // 10.1.0.0/16 without 10.1.1.0/24.
    EXPECT_EQ(set.ipv4, (std::vector<addresses::Ipv4Interval>{{0x0A010000, 0x0A0100FF}, {0x0A010200, 0x0A01FFFF}}));
}

} // namespace
