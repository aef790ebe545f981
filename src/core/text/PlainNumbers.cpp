#include "text/PlainNumbers.h"

namespace quendrel {

std::optional<std::uint32_t> PlainDecimal(std::string_view text, std::uint32_t max) noexcept {
    if (text.empty() || (text.size() > 1 && text[0] == '0')) return std::nullopt;
    std::uint32_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + static_cast<std::uint32_t>(c - '0');
        if (value > max) return std::nullopt; // stops long before uint32_t could wrap
    }
    return value;
}

// The numbers of a dotted text as one big-endian value (the last `count`
// bytes of it), or nullopt when it is not `count` plain numbers 0..255.
std::optional<std::uint64_t> DottedDecimalValue(std::string_view text, std::size_t count) noexcept {
    std::uint64_t value = 0;
    for (std::size_t part = 1; part <= count; ++part) {
        const auto dot = text.find('.');
        const bool last = part == count;
        if (last != (dot == std::string_view::npos)) return std::nullopt;
        const auto number = PlainDecimal(text.substr(0, dot), 255);
        if (!number) return std::nullopt;
        value = (value << 8 | *number) & 0xFFFFFFFFu;
        if (!last) text.remove_prefix(dot + 1);
    }
    return value;
}

bool IsDottedDecimal(std::string_view text, std::size_t count) noexcept {
    return DottedDecimalValue(text, count).has_value();
}

} // namespace quendrel
