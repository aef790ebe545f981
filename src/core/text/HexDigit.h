#pragma once

// One hexadecimal digit, in either case.
namespace quendrel {

// The value of `c` as a hex digit, or -1 when it is none.
constexpr int HexDigitValue(char c) noexcept {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace quendrel
