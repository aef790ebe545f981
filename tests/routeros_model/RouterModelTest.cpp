// The /import model on its own: each rule it takes from the manual, on a
// script small enough to follow by hand.

#include "RouterModel.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel::routeros_model;

namespace {

struct Case {
    const char *rule;
    const char *script;
    bool ok;
    const char *outputOrError; // :put lines when ok, else the error
};

TEST(RouterModel, RunsTheScriptingRulesTheScriptsUse) {
    const Case cases[] = {
        {"a local lives to the end of its block, inner blocks see it",
         "{\r\n:local n 1\r\n:if ($n = 1) do={:set n ($n + 1)}\r\n:put $n\r\n}\r\n", true, "2\n"},
        {"a top-level line is a scope of its own", ":local n 1\r\n:put $n\r\n", false,
         "outside the model: undefined variable 'n'"},
        {"a local defined in a do block ends with it", "{\r\n:if (true) do={:local n 1}\r\n:put $n\r\n}", false,
         "outside the model: undefined variable 'n'"},
        {"an array keyed by string: a missing key is nothing, keys iterate sorted",
         "{\r\n:local m [:toarray \"\"]\r\n:put [:typeof ($m->\"b\")]\r\n:set ($m->\"b\") 2\r\n:set ($m->\"a\") true\r\n"
         ":foreach k,v in=$m do={:put ($k . \"=\" . [:typeof $v])}\r\n:put [:len $m]\r\n}",
         true, "nothing\na=bool\nb=num\n2\n"},
        {"concatenation turns numbers into text", "{:local n 3; :put (\"held \" . $n . \", 4 expected\")}", true,
         "held 3, 4 expected\n"},
        {":error stops the import with its message", ":put 1\r\n:error \"stop\"\r\n:put 2\r\n", false, "stop"},
        {"a refused command stops the import",
         "/ip firewall address-list\r\nadd list=a address=10.0.0.1\r\nadd list=a address=10.0.0.1/32\r\n:put 2\r\n",
         false, "failure: already have such entry"},
        {":do on-error catches a refusal and the import goes on",
         "{\r\n/ip firewall address-list\r\n:local other 0\r\nadd list=a address=10.0.0.1\r\n"
         ":do {add list=a address=10.0.0.1} on-error={:set other ($other + 1)}\r\n:put $other\r\n}",
         true, "1\n"},
        {"a route goes to main unless told, and only to a table that exists",
         "/ip route\r\nadd dst-address=10.0.0.0/8 gateway=192.0.2.1\r\n:put [:len [find routing-table=main]]\r\n"
         "add dst-address=10.0.0.0/8 gateway=192.0.2.1 routing-table=t\r\n",
         false, "input does not match any value of routing-table"},
        {"find returns ids; get reads a property, disabled as a bool; set and remove take ids",
         "{\r\n/routing table add name=t fib\r\n/ip route\r\nadd dst-address=10.0.0.0/8 gateway=192.0.2.1 routing-table=t "
         "comment=x disabled=yes\r\n:foreach i in=[find comment=x] do={:put [:typeof $i]; :put [get $i disabled]; "
         ":put [:tostr [get $i dst-address]]; set $i disabled=no; :put [get $i disabled]}\r\n"
         "remove [find comment=x]\r\n:put [:len [find]]\r\n}",
         true, "id\ntrue\n10.0.0.0/8\nfalse\n0\n"},
        {"a bare menu path holds for the lines after it at the top level",
         "/ip route\r\nadd dst-address=10.0.0.0/8 gateway=192.0.2.1\r\n/ipv6 route\r\n:put [:len [find]]\r\n", true,
         "0\n"},
        {"what the model does not know fails the import", ":execute \"x\"", false,
         "outside the model: unmodelled console command ':execute'"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.rule);
        Router router;
        const ImportResult result = router.Import(c.script);
        EXPECT_EQ(result.ok, c.ok) << result.error;
        EXPECT_EQ(c.ok ? result.output : result.error, c.outputOrError);
    }
}

TEST(RouterModel, CountsTheWorkOfEachCommand) {
    Router router;
    for (int i = 0; i < 10; ++i) {
        router.Add("ip route", {{"dst-address", "10.0.0." + std::to_string(i) + "/32"}, {"gateway", "192.0.2.1"}});
    }
    router.ResetWork();
    int writes = 0;
    const ImportResult result =
        router.Import("/ip route\r\nremove [find dst-address=10.0.0.1/32]\r\n"
                      "{\r\n:local m [:toarray \"\"]\r\n:set ($m->\"k\") 1\r\n:put ($m->\"k\")\r\n}\r\n",
                      [&](const Router &) { ++writes; });
    ASSERT_TRUE(result.ok) << result.error;
    const Work &work = router.WorkDone();
    EXPECT_EQ(work.scanned, 10u); // a find walks the whole menu
    EXPECT_EQ(work.removes, 1u);
    EXPECT_EQ(work.arrayAccesses, 2u);
    EXPECT_EQ(writes, 1);
    EXPECT_EQ(router.Items("ip route").size(), 9u);
}

} // namespace
