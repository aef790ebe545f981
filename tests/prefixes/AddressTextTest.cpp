// Addresses read and written: IPv6 in its canonical text (RFC 5952), which a
// later delta's `find` must match byte for byte, and the texts refused.

#include "addresses/AddressText.h"
#include "text/PlainNumbers.h"

#include <gtest/gtest.h>

#include <string>

using namespace quendrel::addresses;

using namespace quendrel;

namespace {

TEST(AddressText, Ipv6IsWrittenInCanonicalForm) {
    const struct {
        const char *read;
        const char *written;
    } cases[] = {
        {"::", "::"},
        {"::1", "::1"},
        {"1::", "1::"},
        {"2001:DB8:0:0:0:0:0:1", "2001:db8::1"},
        {"2001:db8:0:1:0:0:0:1", "2001:db8:0:1::1"},     // the longer run of zeros
        {"2001:0:0:1:0:0:0:1", "2001:0:0:1::1"},         // of two equal runs, the first
        {"2001:db8:0:1:1:1:1:1", "2001:db8:0:1:1:1:1:1"}, // one zero group stays
        {"2001:0db8:0000:0000:0000:ff00:0042:8329", "2001:db8::ff00:42:8329"},
        {"::ffff:192.0.2.1", "::ffff:c000:201"},
        {"ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", "ffff:ffff:ffff:ffff:ffff:ffff:ffff:ffff"},
    };
    for (const auto &c : cases) {
        const auto address = ParseIpv6(c.read);
        ASSERT_TRUE(address.has_value()) << c.read;
        std::string text;
        AppendIpv6(text, *address);
        EXPECT_EQ(text, c.written) << c.read;
    }
}

TEST(AddressText, RefusesWhatIsNotAnAddress) {
    for (const char *text : {"", "1.2.3", "1.2.3.4.5", "256.0.0.0", "01.2.3.4", "1.2.3.-4", "1.2.3.4 ", "+1.2.3.4",
                             "4294967296", "1..2.3"}) {
        EXPECT_FALSE(ParseIpv4(text).has_value()) << "'" << text << "'";
    }
    for (const char *text : {"", ":", "1:2:3:4:5:6:7:8:9", "2001:db8::1::", "fe80::1%eth0", "[::1]", "12345::",
                             "g::"}) {
        EXPECT_FALSE(ParseIpv6(text).has_value()) << "'" << text << "'";
    }
    EXPECT_EQ(ParseIpv4("255.255.255.255"), 0xFFFFFFFFu);
    EXPECT_EQ(ParseIpv4("0.0.0.0"), 0u);
    EXPECT_EQ(ParsePrefixLength("32", 32), 32);
    EXPECT_FALSE(ParsePrefixLength("33", 32).has_value());
    EXPECT_FALSE(ParsePrefixLength("08", 32).has_value());
    EXPECT_FALSE(ParsePrefixLength("", 32).has_value());
}

} // namespace
