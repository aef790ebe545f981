#include "addresses/AddressText.h"

#include <arpa/inet.h>
#include <cstring>

namespace quendrel::addresses {

std::optional<std::uint32_t> ParseIpv4(std::string_view text) noexcept {
    const auto value = DottedDecimalValue(text, 4);
    if (!value) return std::nullopt;
    return static_cast<std::uint32_t>(*value);
}

std::optional<Uint128> ParseIpv6(std::string_view text) noexcept {
    // inet_pton wants a terminated string; the longest IPv6 text is 45 bytes.
    char terminated[INET6_ADDRSTRLEN + 1];
    if (text.empty() || text.size() >= sizeof terminated || text.find('\0') != std::string_view::npos) {
        return std::nullopt;
    }
    std::memcpy(terminated, text.data(), text.size());
    terminated[text.size()] = '\0';
    unsigned char bytes[16];
    if (::inet_pton(AF_INET6, terminated, bytes) != 1) return std::nullopt;
    Uint128 address = 0;
    for (const unsigned char byte : bytes) address = address << 8 | byte;
    return address;
}

std::optional<int> ParsePrefixLength(std::string_view text, int max) noexcept {
    if (max < 0) return std::nullopt;
    const auto value = PlainDecimal(text, static_cast<std::uint32_t>(max));
    if (!value) return std::nullopt;
    return static_cast<int>(*value);
}

void AppendIpv4(std::string &out, std::uint32_t address) {
    char text[16];
    char *p = text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        unsigned octet = (address >> shift) & 0xFF;
        if (octet >= 100) {
            *p++ = static_cast<char>('0' + octet / 100);
            octet %= 100;
            *p++ = static_cast<char>('0' + octet / 10);
        } else if (octet >= 10) {
            *p++ = static_cast<char>('0' + octet / 10);
        }
        *p++ = static_cast<char>('0' + octet % 10);
        if (shift > 0) *p++ = '.';
    }
    out.append(text, static_cast<std::size_t>(p - text));
}

void AppendIpv6(std::string &out, Uint128 address) {
    unsigned groups[8];
    for (int i = 7; i >= 0; --i) {
        groups[i] = static_cast<unsigned>(address & 0xFFFF);
        address >>= 16;
    }
    int bestStart = -1;
    int bestLength = 1; // a single zero group is not compressed
    for (int i = 0; i < 8;) {
        if (groups[i] != 0) {
            ++i;
            continue;
        }
        int j = i;
        while (j < 8 && groups[j] == 0) ++j;
        if (j - i > bestLength) {
            bestStart = i;
            bestLength = j - i;
        }
        i = j;
    }
    constexpr char kHex[] = "0123456789abcdef";
    for (int i = 0; i < 8; ++i) {
        if (i == bestStart) {
            out += "::";
            i += bestLength - 1;
            continue;
        }
        if (i > 0 && i != bestStart + bestLength) out += ':';
        bool started = false;
        for (int shift = 12; shift >= 0; shift -= 4) {
            const unsigned digit = (groups[i] >> shift) & 0xF;
            if (digit != 0 || started || shift == 0) {
                out += kHex[digit];
                started = true;
            }
        }
    }
}

std::string DecimalText(Uint128 value) {
    if (value == 0) return "0";
    std::string digits;
    while (value != 0) {
        digits.insert(digits.begin(), static_cast<char>('0' + static_cast<int>(value % 10)));
        value /= 10;
    }
    return digits;
}

} // namespace quendrel::addresses
