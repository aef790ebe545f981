#pragma once

#include <algorithm>
#include <string_view>

// Decimal digits as the data files write them: ASCII 0-9 only, whatever the
// locale.
namespace quendrel {

constexpr bool IsDigit(char c) noexcept { return c >= '0' && c <= '9'; }

// One digit or more and nothing else; leading zeros allowed.
constexpr bool AllDigits(std::string_view text) noexcept {
    return !text.empty() && std::ranges::all_of(text, IsDigit);
}

} // namespace quendrel
