#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>

// Numbers as a router reads them without surprise: plain decimal digits, no
// sign, blank or leading zero ("010" is refused: some readers take it as octal).
namespace quendrel {

// The value of `text` when it is such a number no greater than `max`.
std::optional<std::uint32_t> PlainDecimal(std::string_view text, std::uint32_t max) noexcept;

// `count` such numbers from 0 to 255 joined by dots: 4 for an IPv4 address,
// 3 for the network part the queue loop completes.
bool IsDottedDecimal(std::string_view text, std::size_t count) noexcept;

// A dotted-quad IPv4 address (IsDottedDecimal with four numbers) as the
// number it stands for; the one IPv4 text reader of the program.
std::optional<std::uint32_t> ParseIpv4(std::string_view text) noexcept;

} // namespace quendrel
