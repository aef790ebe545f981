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

// The numbers of such a text as one big-endian value (its last `count`
// bytes), or nullopt when it is not `count` plain numbers 0..255.
std::optional<std::uint64_t> DottedDecimalValue(std::string_view text, std::size_t count) noexcept;

} // namespace quendrel
