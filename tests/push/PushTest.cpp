// The push against the REST stand-in, from the router states of the script
// tests: it leaves exactly the list, touches nothing else, never leaves an
// address of the list without its entry, writes nothing when nothing
// differs or when only asked what it would do, converges after a cut
// connection, and refuses a wrong password, an unknown authority, a changed
// certificate and plain HTTP before any write.

#include "ListStates.h"
#include "LocalServers.h"
#include "RestStandIn.h"
#include "push/KnownRouters.h"
#include "push/RouterPush.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <string>
#include <vector>

using namespace quendrel::addresses;
using namespace quendrel::prefixes;
using namespace quendrel::prefixes_test;
using namespace quendrel::push;
using quendrel::push_test::RestStandIn;
using quendrel::routeros_model::Router;

namespace fs = std::filesystem;

namespace {

// The list's addresses as the router shows them, per menu: an address
// list's IPv4 host without its length.
std::map<std::string, std::multiset<std::string>> Expected(const ScriptTarget &target, const AddressSet &set) {
    std::map<std::string, std::multiset<std::string>> expected;
    for (const auto &[menu, blocks] : CidrBlocks(target, set)) {
        for (std::string block : blocks) {
            if (target.form == ListForm::AddressList && !IsIpv6Menu(menu) && block.ends_with("/32")) {
                block.resize(block.size() - 3);
            }
            expected[menu].insert(block);
        }
    }
    return expected;
}

std::string AsExpected(const ScriptTarget &, const std::string &, const std::string &address) { return address; }

// What a push of `set` leaves on a router that held nothing of the list.
void Load(Router &router, const ScriptTarget &target, const AddressSet &set) {
    EnsureTable(router, target);
    for (const auto &[menu, addresses] : Expected(target, set)) {
        for (const auto &address : addresses) router.Add(menu, EntryOf(target, address));
    }
}

std::vector<PriorState> States() {
    auto states = PriorStates(Load, Today());
    states.push_back({"half of a stopped push on top of yesterday's", [](Router &router, const ScriptTarget &t) {
                          Load(router, t, Yesterday());
                          AddEveryOtherMissing(router, t, Expected(t, Today()), AsShown, AsExpected);
                      }});
    states.push_back({"every route twice", [](Router &router, const ScriptTarget &t) {
                          if (t.form != ListForm::Route) return; // a list refuses a second entry of an address
                          Load(router, t, Today());
                          Load(router, t, Today());
                      }});
    return states;
}

class Push : public ::testing::Test {
protected:
    void SetUp() override {
        work_ = fs::temp_directory_path() / ("quendrel-push-" + std::to_string(::getpid()) + "-" +
                                             ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(work_);
        fs::create_directories(work_);
        standIn_ = std::make_unique<RestStandIn>(work_, router_, "admin", "secret");
    }
    void TearDown() override {
        standIn_.reset();
        fs::remove_all(work_);
    }

    PushRequest Request(const ScriptTarget &target, const AddressSet &set) {
        PushRequest request;
        request.router = *ParseRouterAddress(standIn_->Url()).address;
        request.password = "secret";
        request.trust.caFile = standIn_->CaFile();
        request.knownRoutersPath = (work_ / "known").string();
        parts_ = {{"", target, &set}};
        request.parts = parts_;
        return request;
    }

    fs::path work_;
    Router router_;
    std::unique_ptr<RestStandIn> standIn_;
    std::vector<ScriptPart> parts_;
};

TEST_F(Push, LeavesExactlyTheListWhateverTheRouterHeldAndAgainWritesNothing) {
    const AddressSet today = Today();
    for (const auto &target : kTargets) {
        for (const auto &state : States()) {
            SCOPED_TRACE(target.tag + ", " + state.what);
            router_ = Router();
            state.make(router_, target);
            const auto othersBefore = ItemsNotOf(router_, target);
            const auto expected = Expected(target, today);
            const auto kept = KeptThroughout(expected, HeldInPlace(router_, target, AsShown));
            standIn_->ObserveWrites([&](const Router &now) {
                const auto held = HeldInPlace(now, target, AsShown);
                for (const auto &address : kept) EXPECT_TRUE(held.contains(address)) << address << " went missing";
            });
            const PushResult result = quendrel::push::Push(Request(target, today));
            standIn_->ObserveWrites({});
            ASSERT_TRUE(result.Ok()) << result.message;
            auto wanted = expected;
            if (state.adminHoldsHost && target.form == ListForm::AddressList) wanted[MenuOf(target, false)].erase("10.0.0.1");
            EXPECT_EQ(ListEntries(router_, target), wanted);
            ExpectEntriesInUse(router_, target);
            EXPECT_EQ(ItemsNotOf(router_, target), othersBefore);

            standIn_->ResetCounts();
            const PushResult again = quendrel::push::Push(Request(target, today));
            EXPECT_TRUE(again.Ok()) << again.message;
            EXPECT_EQ(again.WritesDone(), 0u);
            EXPECT_EQ(standIn_->Writes(), 0u) << "an unchanged list was written";
        }
    }
}

// A routing table made by hand without fib would keep the list's routes
// out of use: it is given fib, once.
TEST_F(Push, GivesTheListsRoutingTableItsFib) {
    const ScriptTarget &target = kTargets[1];
    router_.Add("routing table", {{"name", target.routingTable}});
    const AddressSet today = Today();
    const PushResult first = quendrel::push::Push(Request(target, today));
    ASSERT_TRUE(first.Ok()) << first.message;
    EXPECT_EQ(router_.Items("routing table").at(0).Get("fib"), "true");
    EXPECT_EQ(first.changed, 1u);
    EXPECT_EQ(ListEntries(router_, target), Expected(target, today));
    const PushResult again = quendrel::push::Push(Request(target, today));
    EXPECT_TRUE(again.Ok()) << again.message;
    EXPECT_EQ(again.WritesDone(), 0u);
}

TEST_F(Push, ADryRunPlansTheWritesAndMakesNone) {
    const ScriptTarget &target = kTargets[1];
    Load(router_, target, Yesterday());
    const auto before = ListEntries(router_, target);
    const AddressSet today = Today();
    PushRequest request = Request(target, today);
    request.dryRun = true;
    standIn_->ResetCounts();
    const PushResult result = quendrel::push::Push(request);
    ASSERT_TRUE(result.Ok()) << result.message;
    EXPECT_EQ(standIn_->Writes(), 0u);
    EXPECT_EQ(ListEntries(router_, target), before);
    std::set<std::string> added, removed;
    for (const auto &change : result.planned) {
        if (change.kind == Change::Kind::Add) added.insert(change.address);
        if (change.kind == Change::Kind::Remove) removed.insert(change.address);
    }
    EXPECT_EQ(added, (std::set<std::string>{"1.0.2.0/23", "10.0.0.1/32", "11.0.0.0/16"}));
    EXPECT_EQ(removed, (std::set<std::string>{"12.0.0.0/24"}));
    EXPECT_NE(result.message.find("would add 3"), std::string::npos) << result.message;
}

// A connection cut after each number of writes leaves every address the
// list held, and every address of yesterday's list while blocks are still
// being added; the next push finishes the list.
TEST_F(Push, ACutConnectionStopsWithWhatIsDoneAndTheNextPushConverges) {
    const AddressSet today = Today();
    for (const auto &target : {kTargets[0], kTargets[2]}) {
        router_ = Router();
        Load(router_, target, Yesterday());
        PushRequest dry = Request(target, today);
        dry.dryRun = true;
        const PushResult plan = quendrel::push::Push(dry);
        ASSERT_TRUE(plan.Ok()) << plan.message;
        std::size_t adds = 0;
        for (const auto &change : plan.planned) adds += change.kind == Change::Kind::Add ? 1 : 0;
        ASSERT_GT(plan.planned.size(), adds);
        for (std::size_t cut = 1; cut < plan.planned.size(); ++cut) {
            SCOPED_TRACE(target.tag + ", cut after " + std::to_string(cut) + " writes");
            router_ = Router();
            Load(router_, target, Yesterday());
            const auto yesterday = HeldInPlace(router_, target, AsShown);
            standIn_->CutAfterWrites(cut);
            const PushResult cutShort = quendrel::push::Push(Request(target, today));
            EXPECT_EQ(cutShort.fault, Fault::ConnectionLost) << cutShort.message;
            EXPECT_NE(cutShort.message.find("stopped after " + std::to_string(cut - 1) + " of " +
                                            std::to_string(plan.planned.size()) + " writes"),
                      std::string::npos)
                << cutShort.message;
            const auto held = HeldInPlace(router_, target, AsShown);
            for (const auto &[menu, addresses] : Expected(target, today)) {
                for (const auto &address : addresses) {
                    if (yesterday.contains(address)) {
                        EXPECT_TRUE(held.contains(address)) << address;
                    }
                }
            }
            if (cut <= adds) {
                for (const auto &address : yesterday) EXPECT_TRUE(held.contains(address)) << address;
            }
            standIn_->Heal();
            const PushResult next = quendrel::push::Push(Request(target, today));
            ASSERT_TRUE(next.Ok()) << next.message;
            EXPECT_EQ(ListEntries(router_, target), Expected(target, today));
        }
    }
}

TEST_F(Push, StopsBetweenRequestsWhenCancelled) {
    const ScriptTarget &target = kTargets[2];
    Load(router_, target, Yesterday());
    const AddressSet today = Today();
    std::atomic<bool> cancel{false};
    PushRequest request = Request(target, today);
    request.cancel = &cancel;
    request.progress = [&](const Progress &progress) {
        if (progress.stage == Stage::Adding && progress.done == 2) cancel = true;
    };
    standIn_->ResetCounts();
    const PushResult result = quendrel::push::Push(request);
    EXPECT_EQ(result.fault, Fault::Cancelled);
    EXPECT_EQ(standIn_->Writes(), 2u);
    EXPECT_NE(result.message.find("stopped after 2 of"), std::string::npos) << result.message;
}

// Each refusal comes before the first write, with its own code.
TEST_F(Push, RefusesWhatCannotBeTrustedBeforeAnyWrite) {
    const ScriptTarget &target = kTargets[2];
    const AddressSet today = Today();
    struct Case {
        const char *what;
        std::function<void(PushRequest &)> change;
        Fault fault;
    };
    const std::string otherFingerprint = "sha256:" + std::string(64, '0');
    const Case cases[] = {
        {"a wrong password", [](PushRequest &r) { r.password = "guess"; }, Fault::WrongPassword},
        {"an unknown authority", [&](PushRequest &r) { r.trust.caFile = standIn_->OtherCaFile(); },
         Fault::CertificateRefused},
        {"an unknown authority, declined on first contact",
         [&](PushRequest &r) {
             r.trust.caFile = standIn_->OtherCaFile();
             r.askFingerprint = [](const std::string &, const std::string &) { return false; };
         },
         Fault::FingerprintDeclined},
        {"a pinned fingerprint the router's certificate does not have",
         [&](PushRequest &r) { r.trust = {"", otherFingerprint}; }, Fault::FingerprintChanged},
        {"a kept fingerprint the router's certificate no longer has",
         [&](PushRequest &r) {
             KeepFingerprint(r.router.Key(), otherFingerprint, r.knownRoutersPath);
             r.trust.caFile.clear();
             r.askFingerprint = [](const std::string &, const std::string &) { return true; };
         },
         Fault::FingerprintChanged},
        {"a RouterOS older than 7", [&](PushRequest &) { standIn_->SetVersion("6.49.10 (long-term)"); },
         Fault::OldRouterOs},
        {"a router without the REST service", [&](PushRequest &) { standIn_->WithoutRest(true); },
         Fault::NoRestService},
        {"nothing listening", [](PushRequest &r) { r.router.port = static_cast<unsigned>(quendrel::fetch_test::FreePort()); },
         Fault::ConnectionRefused},
    };
    for (const auto &test : cases) {
        SCOPED_TRACE(test.what);
        standIn_->SetVersion("7.24 (stable)");
        standIn_->WithoutRest(false);
        fs::remove(work_ / "known");
        standIn_->ResetCounts();
        PushRequest request = Request(target, today);
        test.change(request);
        const PushResult result = quendrel::push::Push(request);
        EXPECT_EQ(result.fault, test.fault) << result.message;
        EXPECT_NE(result.message.find("nothing was written"), std::string::npos) << result.message;
        EXPECT_EQ(standIn_->Writes(), 0u);
        EXPECT_TRUE(router_.Items("ip firewall address-list").empty());
    }
    const ParsedAddress plain = ParseRouterAddress("http://admin@192.0.2.1");
    EXPECT_FALSE(plain.address);
    EXPECT_NE(plain.problem.find("in the clear"), std::string::npos) << plain.problem;
    EXPECT_TRUE(ParseRouterAddress("http://admin@127.0.0.1:8080").address);
    EXPECT_EQ(ParseRouterAddress("http://admin@[::1]:8080").address->Key(), "[::1]:8080");
    EXPECT_FALSE(ParseRouterAddress("https://admin@192.0.2.1/rest").address);
    EXPECT_FALSE(ParseRouterAddress("https://admin:secret@192.0.2.1").address);
}

// Trusting a certificate on first contact keeps its fingerprint, and the
// next push is checked against it without asking.
TEST_F(Push, KeepsTheFingerprintAcceptedOnFirstContact) {
    const ScriptTarget &target = kTargets[2];
    const AddressSet today = Today();
    PushRequest request = Request(target, today);
    request.trust.caFile.clear();
    std::string shown;
    request.askFingerprint = [&](const std::string &, const std::string &fingerprint) {
        shown = fingerprint;
        return true;
    };
    const PushResult first = quendrel::push::Push(request);
    ASSERT_TRUE(first.Ok()) << first.message;
    EXPECT_EQ(shown, standIn_->Fingerprint());
    EXPECT_TRUE(first.fingerprintAccepted);
    EXPECT_EQ(KnownFingerprint(request.router.Key(), request.knownRoutersPath), standIn_->Fingerprint());
    request.askFingerprint = {};
    const PushResult second = quendrel::push::Push(request);
    EXPECT_TRUE(second.Ok()) << second.message;
    EXPECT_FALSE(second.fingerprintAccepted);
}

} // namespace
