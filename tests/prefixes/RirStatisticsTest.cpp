// A small RIR statistics file in the real format, read with the filters an
// admin would give.

#include "prefixes/PrefixSources.h"
#include "prefixes/RouteListScript.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel::prefixes;

namespace {

const std::string kFixture = std::string(QUENDREL_PREFIX_FIXTURES) + "/delegated-test-20261211.txt";

std::string CidrOf(const RirSelection &selection, SourceSummary *summary = nullptr) {
    AddressSet set;
    const SourceSummary read = ReadPrefixSource(kFixture, selection, set);
    if (summary != nullptr) *summary = read;
    Normalize(set);
    std::string text;
    WriteCidrList(set, [&](std::string_view piece) { text += piece; });
    return text;
}

TEST(RirStatistics, ChoosesCountriesStatusesAndFamilies) {
    const std::string cnIpv4 =
        "1.0.1.0/24\n1.0.2.0/23\n1.0.8.0/21\n1.0.16.0/20\n1.0.32.0/19\n27.8.0.0/22\n27.8.4.0/24\n";
    const struct {
        RirSelection selection;
        std::string cidr;
    } cases[] = {
        // The defaults: allocated and assigned, IPv4 only (the ipv6 records are skipped).
        {{{"CN"}, {"allocated", "assigned"}, {true, false}}, cnIpv4},
        // Two /35 siblings merge into one /34.
        {{{"CN"}, {"allocated", "assigned"}, {true, true}}, cnIpv4 + "2001:250::/34\n"},
        {{{"CN"}, {"allocated", "assigned"}, {false, true}}, "2001:250::/34\n"},
        {{{"CN", "JP"}, {"allocated"}, {true, false}}, "1.0.1.0/24\n1.0.2.0/23\n1.0.8.0/21\n1.0.16.0/20\n1.0.32.0/19\n1.0.64.0/18\n"},
        {{{"CN"}, {"reserved"}, {true, false}}, "36.0.0.0/16\n"},
        {{{"ZZ"}, {"allocated", "assigned"}, {true, true}}, ""},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.cidr);
        EXPECT_EQ(CidrOf(c.selection), c.cidr);
    }
}

TEST(RirStatistics, KeepsTheVersionLineForTheHeader) {
    SourceSummary summary;
    CidrOf({{"CN"}, {"allocated", "assigned"}, {true, true}}, &summary);
    EXPECT_TRUE(summary.rir);
    EXPECT_TRUE(summary.header.present);
    EXPECT_EQ(summary.header.registry, "apnic");
    EXPECT_EQ(summary.header.serial, "20261211");
    EXPECT_EQ(summary.header.records, "13");
    EXPECT_EQ(summary.recordsTaken, 7u); // five ipv4, two ipv6
}

} // namespace
