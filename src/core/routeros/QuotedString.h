#pragma once

#include <string>
#include <string_view>

namespace quendrel::v7 {

// A RouterOS string literal whose value is exactly `bytes`, safe to paste into
// the router's console: wrapped in double quotes, with `"`, `\`, `$` and `?`
// escaped by a backslash (an unescaped `$` would substitute a variable, an
// unescaped `?` brings up the console's help instead of being typed), CR, LF
// and tab written as `\r`, `\n`, `\t` and every other control byte as `\HH`
// (capital hex digits, as RouterOS requires). So no field text can end the
// string, start a new command or break the line. Bytes from 0x80 up pass
// unchanged: code page 936 text stays readable, and a trail byte that happens
// to be 0x5C is escaped like any backslash, which the router reads back as
// the same byte.
std::string QuoteRouterOsString(std::string_view bytes);

// `[find comment="COMMENT"]`: the entries an earlier line tagged with it.
std::string FindByComment(std::string_view comment);

} // namespace quendrel::v7
