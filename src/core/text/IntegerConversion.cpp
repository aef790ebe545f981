#include "text/IntegerConversion.h"

#include "text/HexDigit.h"

namespace quendrel {

namespace {

bool IsHexPrefix(std::string_view rest) noexcept {
    if (rest.empty()) return false;
    const char c = rest[0];
    if (c == '$' || c == 'x' || c == 'X') return true;
    return c == '0' && rest.size() > 1 && (rest[1] == 'x' || rest[1] == 'X');
}

// Magnitudes are kept in uint32_t so that negation and the hex bit pattern
// wrap in defined, two's-complement fashion.
std::optional<std::uint32_t> ReadHex(std::string_view digits) noexcept {
    if (digits.empty()) return std::nullopt;
    std::uint32_t value = 0;
    int significant = 0;
    for (char c : digits) {
        const int d = HexDigitValue(c);
        if (d < 0) return std::nullopt;
        if (significant == 0 && d == 0) continue;
        if (++significant > 8) return std::nullopt;
        value = (value << 4) | static_cast<std::uint32_t>(d);
    }
    return value;
}

// Accepts magnitudes up to 2147483648; the caller decides whether the sign
// allows that last one.
std::optional<std::uint32_t> ReadDecimal(std::string_view digits) noexcept {
    if (digits.empty()) return std::nullopt;
    constexpr std::uint32_t kLimit = 2147483648u;
    std::uint32_t value = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return std::nullopt;
        const auto d = static_cast<std::uint32_t>(c - '0');
        if (value > (kLimit - d) / 10) return std::nullopt;
        value = value * 10 + d;
    }
    return value;
}

} // namespace

std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept {
    std::size_t pos = 0;
    while (pos < text.size() && text[pos] == ' ') ++pos;

    bool negative = false;
    if (pos < text.size() && (text[pos] == '-' || text[pos] == '+')) {
        negative = text[pos] == '-';
        ++pos;
    }

    const std::string_view rest = text.substr(pos);
    std::uint32_t magnitude = 0;
    if (IsHexPrefix(rest)) {
        const std::size_t prefixLength = rest[0] == '0' ? 2 : 1;
        const auto hex = ReadHex(rest.substr(prefixLength));
        if (!hex) return std::nullopt;
        magnitude = *hex;
    } else {
        const auto dec = ReadDecimal(rest);
        if (!dec) return std::nullopt;
        if (!negative && *dec > 2147483647u) return std::nullopt;
        magnitude = *dec;
    }

    const std::uint32_t bits = negative ? 0u - magnitude : magnitude;
    return static_cast<std::int32_t>(bits); // modular since C++20
}

std::int32_t StrToInt(std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw NotANumber(text);
}

std::int32_t StrToInt(std::string_view field, std::string_view text) {
    if (const auto value = TryStrToInt(text)) return *value;
    throw NotANumber(text, field);
}

} // namespace quendrel
