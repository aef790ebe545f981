#include "bgp/OriginAs.h"

namespace quendrel::bgp {

std::optional<std::uint32_t> ParseTableAs(std::string_view text) noexcept {
    if (text.empty() || text.size() > 10 || (text.size() > 1 && text.front() == '0')) return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (value > UINT32_MAX) return std::nullopt;
    return static_cast<std::uint32_t>(value);
}

std::optional<std::uint32_t> ParseOriginAs(std::string_view text) noexcept {
    if (text.size() >= 2 && (text[0] == 'A' || text[0] == 'a') && (text[1] == 'S' || text[1] == 's')) {
        text.remove_prefix(2);
    }
    const auto value = ParseTableAs(text);
    if (!value || *value == 0) return std::nullopt;
    return value;
}

} // namespace quendrel::bgp
