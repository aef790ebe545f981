#include "routeros/LegacyLines.h"
#include "text/IntegerConversion.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

using namespace quendrel;

namespace {

struct Case {
    const char *text;
    std::optional<std::string> bits; // nullopt: the conversion must fail
};

// Bandwidth figures as users type them, and what KiloToBits makes of them.
const Case kCases[] = {
    {"200", "1600000"},
    {"150", "1200000"},
    {"0", "0"},
    {"-5", "-40000"},
    {" 200", "1600000"},
    {"   +200", "1600000"},
    {"+200", "1600000"},
    {"0200", "1600000"},
    {"$C8", "1600000"},
    {"0xC8", "1600000"},
    {"0XC8", "1600000"},
    {"xC8", "1600000"},
    {"Xc8", "1600000"},
    {"-$10", "-128000"},
    {"$FFFFFFFF", "-8000"},
    {"-$FFFFFFFF", "8000"},
    {"$80000000", "-17179869184000"},
    {"-$80000000", "-17179869184000"},
    {"$000000000FF", "2040000"}, // leading zeros are not significant digits
    {"$7FFFFFFF", "17179869176000"},
    {"268435", "2147480000"},
    {"268436", "2147488000"}, // past the old 32-bit product: exact now
    {"2147483647", "17179869176000"},
    {"-2147483648", "-17179869184000"},
    {"-0", "0"},
    {"abc", std::nullopt},
    {"", std::nullopt},
    {"   ", std::nullopt},
    {"200 ", std::nullopt},
    {"\t200", std::nullopt},
    {"2147483648", std::nullopt},
    {"+2147483648", std::nullopt},
    {"-2147483649", std::nullopt},
    {"99999999999999999999", std::nullopt},
    {"$", std::nullopt},
    {"0x", std::nullopt},
    {"-", std::nullopt},
    {"+-1", std::nullopt},
    {"--1", std::nullopt},
    {"1e3", std::nullopt},
    {"$100000000", std::nullopt}, // nine significant hex digits
    {"$G", std::nullopt},
    {"$-1", std::nullopt},
    {"0x$1", std::nullopt},
    {"2 00", std::nullopt},
    {"200\n", std::nullopt},
    {"\xef\xbc\x92", std::nullopt}, // fullwidth digit two
};

} // namespace

TEST(KiloToBits, ConvertsOrRejectsEachFigure) {
    for (const auto &c : kCases) {
        SCOPED_TRACE(std::string("text: '") + c.text + "'");
        if (c.bits) {
            EXPECT_EQ(KiloToBits(c.text), *c.bits);
            EXPECT_TRUE(TryStrToInt(c.text).has_value());
        } else {
            EXPECT_FALSE(TryStrToInt(c.text).has_value());
            try {
                KiloToBits(c.text);
                ADD_FAILURE() << "accepted";
            } catch (const NotANumber &error) {
                EXPECT_EQ(error.what(), "'" + std::string(c.text) + "' is not a valid integer value");
                EXPECT_EQ(error.RejectedText(), c.text);
            }
        }
    }
}

TEST(StrToInt, GivesTheThirtyTwoBitValue) {
    EXPECT_EQ(StrToInt("$FFFFFFFF"), -1);
    EXPECT_EQ(StrToInt("$80000000"), INT32_MIN);
    EXPECT_EQ(StrToInt("-2147483648"), INT32_MIN);
    EXPECT_EQ(StrToInt("2147483647"), INT32_MAX);
    EXPECT_EQ(StrToInt("-$FFFFFFFF"), 1);
    EXPECT_THROW(StrToInt("2147483648"), NotANumber);
}

TEST(KiloToBits, KeepsANulByteInTheRejectedText) {
    const std::string text("12\0" "3", 4);
    try {
        KiloToBits(text);
        ADD_FAILURE() << "accepted";
    } catch (const NotANumber &error) {
        EXPECT_EQ(error.RejectedText(), text);
    }
}
