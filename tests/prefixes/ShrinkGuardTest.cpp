// The guard against a feed that shrank by mistake: a delta may take away at
// most the allowed share of the blocks the router holds, the limit itself
// included, and a refusal says how much it would take.

#include "prefixes/BlockListFile.h"
#include "prefixes/RouteListBuild.h"
#include "TestFiles.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel::addresses;

using namespace quendrel::prefixes;

namespace {

std::string Collect(const std::function<void(const TextSink &)> &write) {
    std::string text;
    write([&](std::string_view piece) { text += piece; });
    return text;
}

// `count` blocks 10.0.N.0/24 that do not touch each other (N even).
AddressSet Blocks(int count) {
    AddressSet set;
    for (int i = 0; i < count; ++i) {
        const auto base = static_cast<std::uint32_t>(0x0A000000 + (2 * i << 8));
        set.ipv4.push_back({base, base + 255});
    }
    return set;
}

std::string PlainList(const AddressSet &set) {
    return Collect([&](const TextSink &sink) { WriteCidrList(set, sink); });
}

TEST(ShrinkGuard, RefusesADeltaThatRemovesMoreThanAllowed) {
    quendrel::test_files::TemporaryDirectory dir("shrink");
    const ScriptTarget target{ListForm::AddressList, {true, false}, "", "", "cn", "quendrel"};
    struct Case {
        int held;
        int kept;
        unsigned allowed;
        bool refused;
        const char *share; // of a refusal
        unsigned needed;
    };
    const Case cases[] = {
        {10, 9, 10, false, "", 0},          // at the default limit
        {10, 10, 0, false, "", 0},          // nothing removed, nothing allowed
        {20, 19, 10, false, "", 0},         // below it
        {10, 8, 10, true, "20.0 %", 20},    // above it
        {10, 8, 20, false, "", 0},          // above the default, allowed
        {3, 2, 33, true, "33.4 %", 34},     // a third is more than 33 %
        {3, 2, 34, false, "", 0},
        {10, 9, 0, true, "10.0 %", 10},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(std::to_string(c.held - c.kept) + " of " + std::to_string(c.held) + ", " +
                     std::to_string(c.allowed) + " % allowed");
        const auto loaded = dir.Path() / "loaded.blocks";
        quendrel::test_files::WriteFile(
            loaded, Collect([&](const TextSink &sink) { WriteBlockList(target, Blocks(c.held), sink); }));
        const auto data = dir.Path() / "new.txt";
        // The new data keeps the first blocks and adds one block of its own,
        // which makes no difference to what may be removed.
        AddressSet next = Blocks(c.kept);
        next.ipv4.push_back({0x0B000000, 0x0B0000FF});
        quendrel::test_files::WriteFile(data, PlainList(next));
        RouteListRequest request;
        request.from = {data.string()};
        request.since = loaded.string();
        request.maxRemovedPercent = c.allowed;
        request.target = target;
        request.selection.families = target.families;
        if (!c.refused) {
            EXPECT_NO_THROW(PrepareRouteList(request));
            continue;
        }
        try {
            PrepareRouteList(request);
            ADD_FAILURE() << "not refused";
        } catch (const ShrinkRefused &refusal) {
            EXPECT_EQ(refusal.removed, static_cast<std::size_t>(c.held - c.kept));
            EXPECT_EQ(refusal.held, static_cast<std::size_t>(c.held));
            EXPECT_EQ(refusal.NeededPercent(), c.needed);
            EXPECT_NE(std::string(refusal.what()).find(std::string("(") + c.share + "), more than the " +
                                                       std::to_string(c.allowed) + " % allowed"),
                      std::string::npos)
                << refusal.what();
        }
    }
}

} // namespace
