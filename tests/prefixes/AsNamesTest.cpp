// AS-names lists, in both published forms, read line by line with every
// damage refused at its file and line; the operator presets and the other
// rules applied to a small list whose names hold each preset's words, the
// same words in names registered elsewhere, and near misses.

#include "TestFiles.h"
#include "Compressed.h"
#include "sources/AsDirectory.h"
#include "sources/InputFormat.h"
#include "choice/OriginChoice.h"
#include "sources/PrefixSources.h"
#include "sources/SourceDescription.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace quendrel::prefixes;
using namespace quendrel::test_files;
using quendrel::BadInput;
using quendrel::IncompleteRequest;
using quendrel::RefusalReason;
using quendrel::compressed::Gzip;
namespace addresses = quendrel::addresses;
namespace bgp = quendrel::bgp;

namespace {

const std::string kNamesFixture = std::string(QUENDREL_PREFIX_FIXTURES) + "/asn-sample.txt";

class AsNamesTest : public ::testing::Test {
protected:
    std::string Write(const std::string &bytes) {
        const auto path = (folder_.Path() / "names").string();
        WriteFile(path, bytes);
        return path;
    }
    SourceSummary Read(const std::string &path, AsDirectory &directory) {
        addresses::AddressSet set;
        return ReadPrefixSource(path, RirSelection{{}, {"allocated", "assigned"}, {true, true}}, set, nullptr, &directory);
    }
    TemporaryDirectory folder_{"as-names"};
};

std::vector<std::uint32_t> Numbers(std::initializer_list<std::uint32_t> numbers) { return numbers; }

TEST_F(AsNamesTest, ReadsBothFormsWhateverTheirSpacingAndLineEnds) {
    const struct {
        std::string bytes;
        std::uint32_t as;
        std::string name;
        std::string country;
    } cases[] = {
        {"4134 CHINANET-BACKBONE No.31,Jin-rong Street, CN\n", 4134, "CHINANET-BACKBONE No.31,Jin-rong Street", "CN"},
        {"AS4134\t\tCHINANET-BACKBONE ,CN  \r\n", 4134, "CHINANET-BACKBONE", "CN"},
        {"  4294967295   LAST,  zz\n", 4294967295u, "LAST", "ZZ"},
        {"0 -Reserved AS-, ZZ\n", 0, "-Reserved AS-", "ZZ"},
        {"\xEF\xBB\xBF# a note\n\n7497 CSTNET-AS-AP Computer Network Information Center, CN\n", 7497,
         "CSTNET-AS-AP Computer Network Information Center", "CN"},
        {"<html>\r\n<head><title>AS names</title></head>\r\n<body><pre>\r\n"
         "<a href=\"/cgi-bin/as-report?as=AS4809&view=2.0\">AS4809 </a> CHINATELECOM-CORE &amp; CN2, CN\r\n"
         "</pre></body></html>\r\n",
         4809, "CHINATELECOM-CORE & CN2", "CN"},
        {"<a href=\"/cgi-bin/as-report?as=AS0&view=2.0\">AS0    </a> -Reserved AS-, ZZ\n", 0, "-Reserved AS-", "ZZ"},
        {Gzip("9808 CHINAMOBILE-CN China Mobile, CN\n"), 9808, "CHINAMOBILE-CN China Mobile", "CN"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = Write(c.bytes);
        AsDirectory directory;
        const SourceSummary summary = Read(path, directory);
        EXPECT_EQ(summary.format, InputFormat::AsNames);
        EXPECT_EQ(summary.asNames, 1u);
        ASSERT_EQ(directory.Named().size(), 1u);
        EXPECT_EQ(directory.Named()[0].as, c.as);
        EXPECT_EQ(directory.Named()[0].name, c.name);
        EXPECT_EQ(directory.Country(c.as), c.country);
        EXPECT_EQ(DescribeSource(path).kind, InputFormat::AsNames);
    }
}

TEST_F(AsNamesTest, RefusesEachDamagedLineAtItsFileAndLine) {
    using R = RefusalReason;
    const struct {
        std::string bytes;
        std::string where; // ":LINE: "
        std::string problem;
        RefusalReason reason; // for a front end that words it itself
    } cases[] = {
        {"4134 CHINANET, CN\n4809 CHINATELECOM\n", ":2: ", "AS4809 has no country", R::AsNamesNoCountry},
        {"4134 CHINANET, CN\n4809 CHINATELECOM, C1\n", ":2: ", "'C1', after the last comma, is not a two-letter",
         R::AsNamesBadCountry},
        {"4134 CHINANET, CN\n4809 CHINATELECOM, CHN\n", ":2: ", "'CHN', after the last comma", R::AsNamesBadCountry},
        {"4134 CHINANET, CN\n4294967296 TOO-FAR, US\n", ":2: ", "'4294967296' is not an AS number", R::AsNamesNotAnAs},
        {"4134 CHINANET, CN\nAS04809 LEADING-ZERO, CN\n", ":2: ", "'AS04809' is not an AS number", R::AsNamesNotAnAs},
        {"4134 CHINANET, CN\n4809 , CN\n", ":2: ", "AS4809 has no name", R::AsNamesNoName},
        {"4134 CHINANET, CN\n4809\n", ":2: ", "AS4809 has no name and country", R::AsNamesNoNameOrCountry},
        {"4134 CHINANET, CN\n10.0.0.0/8\n", ":2: ", "'10.0.0.0/8' is not an AS number", R::AsNamesNotAnAs},
        {"4134 CHINANET, CN\n4809 CHINATELECOM, CN", ":2: ", "the data ends inside this line, before its line end",
         R::CutLastLine},
        {"4134 CHINANET, CN\r\n4809 CHINATELECOM, CN\r\r\n", ":2: ", "CR CR LF", R::CrCrLf},
        {"<html>\n<a href=\"x\">AS4134 </a> CHINANET, CN\n<a href=\"x\">AS4809 CHINATELECOM, CN\n", ":3: ",
         "the AS's link is not closed by </a>", R::AsNamesLinkNotClosed},
        {"<html>\n<a href=\"x\">AS4134 </a> CHINANET, CN\n<a href=\"x\">AS99999999999 </a> X, CN\n", ":3: ",
         "'AS99999999999' is not an AS number", R::AsNamesNotAnAs},
        // A first line damaged is this format's damage, not another format.
        {"+4134 CHINANET, CN\n", ":1: ", "'+4134' is not an AS number", R::AsNamesNotAnAs},
        {"4134_ CHINANET, CN\n4809 CHINATELECOM, CN\n", ":1: ", "'4134_' is not an AS number", R::AsNamesNotAnAs},
        {"<html>\n<body>503 Service Unavailable</body>\n</html>\n", ": ",
         "is an HTML page with no AS's link in its first 64 KiB", R::AsNamesPageWithoutList},
        // One form a list: a line of the other is refused, not read nor skipped.
        {"4134 CHINANET, CN\n<a href=\"x\">AS4809 </a> CHINATELECOM, CN\n", ":2: ",
         "is a link of the CIDR report's page inside a plain AS-names list", R::AsNamesLinkInPlainList},
        {"<html>\n<a href=\"x\">AS4134 </a> CHINANET, CN\n4809 CHINATELECOM, CN\n", ":3: ",
         "is a line of a plain AS-names list inside the CIDR report's page", R::AsNamesPlainLineInPage},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.bytes);
        const std::string path = Write(c.bytes);
        AsDirectory directory;
        try {
            Read(path, directory);
            ADD_FAILURE() << "read";
        } catch (const BadInput &problem) {
            const std::string message = problem.what();
            EXPECT_EQ(message.rfind(path + c.where, 0), 0u) << message;
            EXPECT_NE(message.find(c.problem), std::string::npos) << message;
            EXPECT_EQ(problem.Cause().reason, c.reason) << message;
        }
    }
}

// Only a rule of origins by name or country reads AS names; a list given
// without one is a request to complete, not data to drop.
TEST_F(AsNamesTest, ANamesListWithoutARuleIsAnIncompleteRequest) {
    const std::string path = Write("4134 CHINANET, CN\n");
    addresses::AddressSet set;
    EXPECT_THROW(ReadPrefixSource(path, RirSelection{{"CN"}, {"allocated"}, {true, false}}, set),
                 IncompleteRequest);
}

AsDirectory SampleDirectory() {
    AsDirectory directory;
    addresses::AddressSet set;
    ReadPrefixSource(kNamesFixture, RirSelection{{}, {"allocated", "assigned"}, {true, true}}, set, nullptr, &directory);
    // The registry places AS64500 in HK: its record wins over the list's CN.
    directory.AddRegistration(64500, 1, "HK");
    return directory;
}

TEST(OriginChoice, EachPresetTakesItsOperatorsAsesRegisteredInChinaAndNoOther) {
    const AsDirectory directory = SampleDirectory();
    const struct {
        std::string name;
        std::vector<std::uint32_t> taken;
    } cases[] = {
        // Not CHINANET-US (US), not AS64500 (registered in HK), lower case found too.
        {"telecom", Numbers({4134, 4809, 4812, 23724, 64501})},
        {"中国电信", Numbers({4134, 4809, 4812, 23724, 64501})},
        // Not CHINA UNICOM Global (HK), TECNCOM (CNC inside a word) or CNCLOUD.
        {"unicom", Numbers({4808, 4837, 9929, 17621, 64499})},
        {"UNICOM", Numbers({4808, 4837, 9929, 17621, 64499})},
        // CMI-INT-HK names none of the words.
        {"mobile", Numbers({9394, 9808, 56040, 64502})},
        {"中国移动", Numbers({9394, 9808, 56040, 64502})},
        {"cernet", Numbers({4538})},
        {"教育网", Numbers({4538})},
        {"cstnet", Numbers({7497})},
        {"科技网", Numbers({7497})},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        OriginChoice choice;
        choice.operators = {c.name};
        EXPECT_EQ(ResolveOriginChoice(choice, directory).ases, c.taken);
    }
}

TEST(OriginChoice, RulesUniteAndTheHeaderNamesWhatEachTook) {
    const AsDirectory directory = SampleDirectory();
    OriginChoice choice;
    choice.originAs = {4134, 65000};
    choice.operators = {"cernet"};
    choice.asNamePatterns = {"china169"};
    choice.originCountries = {"hk"};
    const ResolvedOrigins resolved = ResolveOriginChoice(choice, directory);
    EXPECT_EQ(resolved.ases, Numbers({4134, 4538, 4808, 4837, 10099, 58453, 64500, 65000}));
    EXPECT_EQ(resolved.header, (std::vector<std::string>{
                                   "origin-as: 2 ASes, first AS4134",
                                   "operator cernet: 1 AS, first AS4538",
                                   "as-name \"china169\": 2 ASes, first AS4808",
                                   "origin-country \"HK\": 3 ASes, first AS10099",
                               }));
}

TEST(OriginChoice, ARuleThatMatchesNothingOrLacksItsSourceIsNamed) {
    const AsDirectory directory = SampleDirectory();
    const AsDirectory none;
    const struct {
        OriginChoice choice;
        const AsDirectory &directory;
        bool incomplete;
        std::string message;
    } cases[] = {
        {OriginChoice{{}, {}, {"NO-SUCH-NAME"}, {}}, directory, false, "--as-name \"NO-SUCH-NAME\" matches no AS"},
        {OriginChoice{{}, {}, {}, {"FR"}}, directory, false, "--origin-country \"FR\" matches no AS"},
        {OriginChoice{{}, {"telecom"}, {}, {}}, none, true, "--operator chooses ASes by their names"},
        {OriginChoice{{}, {}, {}, {"CN"}}, none, true, "--origin-country chooses ASes by the country"},
        {OriginChoice{{}, {"netcom"}, {}, {}}, directory, false, "--operator \"netcom\" is not an operator"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.message);
        try {
            ResolveOriginChoice(c.choice, c.directory);
            ADD_FAILURE() << "resolved";
        } catch (const IncompleteRequest &problem) {
            EXPECT_TRUE(c.incomplete);
            EXPECT_EQ(std::string(problem.what()).rfind(c.message, 0), 0u) << problem.what();
            // What is missing is a kind of data, which the window names.
            EXPECT_EQ(problem.WhatIsMissing(), c.choice.operators.empty() ? IncompleteRequest::Missing::AsCountries
                                                                          : IncompleteRequest::Missing::AsNames);
        } catch (const BadInput &problem) {
            EXPECT_FALSE(c.incomplete);
            EXPECT_EQ(std::string(problem.what()).rfind(c.message, 0), 0u) << problem.what();
        }
    }
    // A preset that matches nothing names itself.
    AsDirectory foreign;
    foreign.AddName(64496, "CHINANET-US", "US");
    try {
        ResolveOriginChoice(OriginChoice{{}, {"telecom"}, {}, {}}, foreign);
        ADD_FAILURE() << "resolved";
    } catch (const BadInput &problem) {
        EXPECT_EQ(std::string(problem.what()).rfind("--operator telecom matches no AS", 0), 0u) << problem.what();
    }
}

// The registries' asn records give each AS its country, ranges included,
// and win over the AS-names list's.
TEST_F(AsNamesTest, RirAsnRecordsRegisterCountriesOverTheListsOwn) {
    const std::string path = Write("2|apnic|20261211|3|19830613|20261210|+1000\n"
                                   "apnic|CN|asn|4134|1|20020101|allocated\n"
                                   "apnic|HK|asn|64500|3|20020101|assigned\n"
                                   "apnic||asn|64510|1||available\n");
    AsDirectory directory;
    Read(path, directory);
    directory.AddName(64501, "LISTED-CN", "CN");
    directory.AddName(64600, "UNREGISTERED", "CN");
    EXPECT_EQ(directory.Country(4134), "CN");
    EXPECT_EQ(directory.Country(64501), "HK");
    EXPECT_EQ(directory.Country(64510), "");
    EXPECT_EQ(directory.RegisteredTo("CN"), Numbers({4134, 64600}));
    EXPECT_EQ(directory.RegisteredTo("HK"), Numbers({64500, 64501, 64502}));
}

} // namespace
