#include "CommandTreeFixture.h"
#include "routeros/QuotedString.h"

#include <gtest/gtest.h>

#include <string>

using quendrel::v7::QuoteRouterOsString;
using quendrel::v7test::CheckV7;
using quendrel::v7test::ProblemsText;

TEST(RouterOsString, EscapesWhatWouldEndTheStringOrTheLine) {
    struct Case {
        std::string bytes;
        std::string literal;
    };
    const Case cases[] = {
        {"", R"("")"},
        {"PC-1 A", R"("PC-1 A")"},
        {R"(say "hi")", R"("say \"hi\"")"},
        {R"(C:\dir\)", R"("C:\\dir\\")"},
        {"$qos", R"("\$qos")"},
        {"why?", R"("why\?")"},
        {"a\nb\r\nc\td", R"("a\nb\r\nc\td")"},
        {std::string("\0\x01\x1F\x7F", 4), R"("\00\01\1F\7F")"},
        {"; /system reset", R"("; /system reset")"},
        {"[find] {x} (y)", R"x("[find] {x} (y)")x"},
        // code page 936 bytes pass unchanged; a trail byte 0x5C is a backslash to the router
        {"\xCD\xF8\xCD\xA8", "\"\xCD\xF8\xCD\xA8\""},
        {"\x81\x5C", "\"\x81\\\\\""},
    };
    for (const auto &c : cases) {
        EXPECT_EQ(QuoteRouterOsString(c.bytes), c.literal);
    }
}

// Whatever the bytes, the literal is one token on one line that the console
// reads back as exactly those bytes.
TEST(RouterOsString, EveryByteRoundTrips) {
    std::string all;
    for (int byte = 0; byte < 256; ++byte) all.push_back(static_cast<char>(byte));
    const std::string literal = QuoteRouterOsString(all);
    EXPECT_EQ(literal.find_first_of("\r\n"), std::string::npos);

    const auto result = CheckV7("/queue simple add name=" + literal);
    EXPECT_TRUE(result.problems.empty()) << ProblemsText(result);
    ASSERT_EQ(result.strings.size(), 1u);
    EXPECT_EQ(result.strings[0], all);
}
