#pragma once

#include "text/Refusals.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendrel {

// Reads a signed 32-bit integer the way the router tool always has:
// leading blanks (0x20 only), one optional sign, then either decimal digits
// (range -2147483648..2147483647) or hexadecimal digits after "$", "x", "X",
// "0x" or "0X" (at most eight significant digits, taken as a 32-bit pattern,
// so "$FFFFFFFF" is -1). A "-" negates in 32-bit two's complement. Nothing may
// follow the last digit. Returns nullopt when the text is not such a figure.
std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept;

// As TryStrToInt, but raises NotANumber naming the text.
std::int32_t StrToInt(std::string_view text);

// As StrToInt, but the NotANumber raised also names `field` ("down", "up"),
// for a front end that names the field; its message stays the same.
std::int32_t StrToInt(std::string_view field, std::string_view text);

} // namespace quendrel
