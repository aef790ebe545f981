// What a prepared list tells a front end about itself: blocks and addresses
// per chosen family, and for a delta the blocks added and removed.

#include "TestFiles.h"
#include "prefixes/RouteListBuild.h"

#include <gtest/gtest.h>

using namespace quendrel::addresses;

using namespace quendrel::prefixes;
using quendrel::test_files::TemporaryDirectory;
using quendrel::test_files::WriteFile;

namespace {

RouteListRequest AddressListOf(const std::string &from, Families families) {
    RouteListRequest request;
    request.from = {from};
    request.target.form = ListForm::AddressList;
    request.target.list = "cn";
    request.target.tag = "quendrel";
    request.target.families = families;
    request.selection.families = families;
    return request;
}

TEST(RouteListSummary, CountsBlocksAndAddressesOfEachChosenFamily) {
    TemporaryDirectory folder("summary");
    const auto list = (folder.Path() / "list.txt").string();
    // Two blocks of IPv4 (10.0.0.0/23 and one host), and the whole IPv6
    // space, whose count does not fit in 128 bits.
    WriteFile(list, "10.0.0.0/24\n10.0.1.0/24\n10.0.3.0/32\n::/0\n");

    const auto both = PrepareRouteList(AddressListOf(list, {true, true}))->Summary();
    EXPECT_FALSE(both.delta);
    EXPECT_TRUE(both.ipv4.chosen);
    EXPECT_EQ(both.ipv4.blocks, 2U);
    EXPECT_EQ(both.ipv4.addresses, "513");
    EXPECT_TRUE(both.ipv6.chosen);
    EXPECT_EQ(both.ipv6.blocks, 1U);
    EXPECT_EQ(both.ipv6.addresses, "340282366920938463463374607431768211456");

    const auto ipv4 = PrepareRouteList(AddressListOf(list, {true, false}))->Summary();
    EXPECT_FALSE(ipv4.ipv6.chosen);
    EXPECT_EQ(ipv4.ipv6.blocks, 0U);
}

TEST(RouteListSummary, DeltaCountsTheBlocksItAddsAndRemoves) {
    TemporaryDirectory folder("summary-delta");
    const auto now = (folder.Path() / "now.txt").string();
    const auto before = (folder.Path() / "before.txt").string();
    const auto loaded = (folder.Path() / "loaded.blocks").string();
    WriteFile(now, "10.0.0.0/24\n10.0.1.0/24\n");
    WriteFile(before, "10.0.0.0/24\n10.0.2.0/24\n");
    std::string blocks;
    PrepareRouteList(AddressListOf(before, {true, false}))->WriteBlocks([&](std::string_view piece) { blocks += piece; });
    WriteFile(loaded, blocks);
    RouteListRequest request = AddressListOf(now, {true, false});
    request.since = loaded;
    request.maxRemovedPercent = 100;

    const auto summary = PrepareRouteList(request)->Summary();
    EXPECT_TRUE(summary.delta);
    // 10.0.0.0/23 replaces 10.0.0.0/24 and 10.0.2.0/24.
    EXPECT_EQ(summary.ipv4.added, 1U);
    EXPECT_EQ(summary.ipv4.removed, 2U);
    EXPECT_EQ(summary.ipv4.blocks, 1U);
    EXPECT_EQ(summary.ipv4.addresses, "512");
}

} // namespace
