#include "ReferenceStrToInt.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

namespace quendrel::fuzzing {

namespace {

constexpr std::int64_t kTwoTo31 = std::int64_t{1} << 31;
constexpr std::int64_t kTwoTo32 = std::int64_t{1} << 32;

bool StartsWith(const std::string &s, std::string_view prefix) { return s.compare(0, prefix.size(), prefix) == 0; }

// Folds any value into -2^31..2^31-1 the way a 32-bit register would.
std::int64_t Wrap32(std::int64_t value) {
    std::int64_t folded = ((value % kTwoTo32) + kTwoTo32) % kTwoTo32;
    return folded >= kTwoTo31 ? folded - kTwoTo32 : folded;
}

} // namespace

std::optional<std::int32_t> ReferenceStrToInt(std::string_view text) {
    std::string rest(text);
    rest.erase(0, rest.find_first_not_of(' ')); // npos erases everything

    bool negative = false;
    if (StartsWith(rest, "-") || StartsWith(rest, "+")) {
        negative = rest[0] == '-';
        rest.erase(0, 1);
    }

    bool hex = true;
    if (StartsWith(rest, "0x") || StartsWith(rest, "0X")) {
        rest.erase(0, 2);
    } else if (StartsWith(rest, "$") || StartsWith(rest, "x") || StartsWith(rest, "X")) {
        rest.erase(0, 1);
    } else {
        hex = false;
    }

    const std::string_view digits = hex ? "0123456789abcdefABCDEF" : "0123456789";
    if (rest.empty() || rest.find_first_not_of(digits) != std::string::npos) return std::nullopt;

    // Drop leading zeros but keep one digit, so "000" still reads as 0.
    rest.erase(0, std::min(rest.find_first_not_of('0'), rest.size() - 1));
    // Eight hex digits fill 32 bits; ten decimal digits may still fit, eleven never do.
    if (rest.size() > (hex ? 8u : 10u)) return std::nullopt;

    const auto magnitude = static_cast<std::int64_t>(std::strtoull(rest.c_str(), nullptr, hex ? 16 : 10));
    std::int64_t value = 0;
    if (hex) {
        value = Wrap32(negative ? -Wrap32(magnitude) : magnitude);
    } else {
        value = negative ? -magnitude : magnitude;
        if (value < -kTwoTo31 || value >= kTwoTo31) return std::nullopt;
    }
    return static_cast<std::int32_t>(value);
}

std::string ReferenceKiloToBits(std::int32_t value) {
    if (value == 0) return "0";
    char eightfold[32];
    std::snprintf(eightfold, sizeof eightfold, "%lld", static_cast<long long>(value) * 8);
    return std::string(eightfold) + "000";
}

} // namespace quendrel::fuzzing
