#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace quendrel::bgp {

// An AS number as admins write it: "4134" or "AS4134" (any case), 1 to
// 4294967295, plain decimal without sign, blank or leading zero.
std::optional<std::uint32_t> ParseOriginAs(std::string_view text) noexcept;

// An AS number as a table writes it: decimal digits only, 0 to 4294967295.
std::optional<std::uint32_t> ParseTableAs(std::string_view text) noexcept;

} // namespace quendrel::bgp
