#include "prefixes/RirStatistics.h"

#include "prefixes/InputLines.h"
#include "text/AsciiCase.h"

#include <algorithm>
#include <cstdint>
#include <string>

namespace quendrel::prefixes {

namespace {

constexpr std::size_t kMaxFields = 16;
constexpr std::size_t kRecordFields = 7;
constexpr std::uint64_t kIpv4Space = std::uint64_t{1} << 32;

bool IsVersion(std::string_view text) noexcept {
    return !text.empty() && text.front() != '.' &&
           std::ranges::all_of(text, [](char c) { return (c >= '0' && c <= '9') || c == '.'; });
}

// A count of addresses: decimal, no leading zero, 1 to 2^32.
std::uint64_t AddressCount(std::string_view text) {
    std::uint64_t value = 0;
    const bool digits = !text.empty() && text.size() <= 10 && text.front() != '0' &&
                        std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
    if (digits) {
        for (const char c : text) value = value * 10 + static_cast<std::uint64_t>(c - '0');
    }
    if (text == "0") throw BadLine("the record counts zero addresses");
    if (!digits || value > kIpv4Space) throw BadLine(QuotedForMessage(text) + " is not a count of IPv4 addresses");
    return value;
}

} // namespace

bool LooksLikeRirLine(std::string_view line) noexcept { return line.find('|') != std::string_view::npos; }

bool RirStatisticsReader::Chosen(std::string_view country, std::string_view status) const {
    const auto sameCountry = [&](const std::string &chosen) {
        return chosen.size() == country.size() &&
               std::equal(chosen.begin(), chosen.end(), country.begin(),
                          [](char a, char b) { return a == AsciiUpper(b); });
    };
    return std::ranges::any_of(selection_.countries, sameCountry) &&
           std::ranges::find(selection_.statuses, status) != selection_.statuses.end();
}

void RirStatisticsReader::AddLine(std::string_view line) {
    if (line.empty() || line.front() == '#' || TrimBlanks(line).empty()) return;
    std::string_view fields[kMaxFields];
    std::size_t count = 0;
    for (std::size_t start = 0;;) {
        const auto bar = line.find('|', start);
        const std::string_view field = line.substr(start, bar == std::string_view::npos ? bar : bar - start);
        if (count < kMaxFields) fields[count] = field;
        ++count;
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    const bool first = !seenData_;
    seenData_ = true;
    if (first && IsVersion(fields[0])) {
        if (count < 4) throw BadLine("the version line has " + std::to_string(count) + " fields, not 7");
        header_ = {true, std::string(fields[1]), std::string(fields[2]), std::string(fields[3])};
        return;
    }
    if (count == 6 && fields[5] == "summary") return;
    if (count < kRecordFields || count > kMaxFields) {
        throw BadLine("a record has 7 fields (registry|cc|type|start|value|date|status), this line has " +
                      std::to_string(count));
    }
    AddRecord(fields);
}

void RirStatisticsReader::AddRecord(const std::string_view *fields) {
    const std::string_view type = fields[2];
    const std::string_view start = fields[3];
    const std::string_view value = fields[4];
    const bool chosen = Chosen(fields[1], fields[6]);
    if (type == "ipv4") {
        const auto first = ParseIpv4(start);
        if (!first) throw BadLine(QuotedForMessage(start) + " is not an IPv4 address");
        const std::uint64_t addresses = AddressCount(value);
        if (*first + addresses > kIpv4Space) {
            throw BadLine(QuotedForMessage(start) + " and " + std::string(value) + " addresses run past 255.255.255.255");
        }
        if (chosen && selection_.families.ipv4) {
            set_.ipv4.push_back({*first, static_cast<std::uint32_t>(*first + addresses - 1)});
            ++taken_;
        }
    } else if (type == "ipv6") {
        const auto base = ParseIpv6(start);
        if (!base) throw BadLine(QuotedForMessage(start) + " is not an IPv6 address");
        const auto length = ParsePrefixLength(value, 128);
        if (!length) throw BadLine(QuotedForMessage(value) + " is not an IPv6 prefix length (0 to 128)");
        if (!HasNoHostBits(*base, *length)) {
            throw BadLine(QuotedForMessage(std::string(start) + "/" + std::string(value)) + " has host bits set");
        }
        if (chosen && selection_.families.ipv6) {
            set_.ipv6.push_back({*base, BlockLast(*base, *length)});
            ++taken_;
        }
    }
}

} // namespace quendrel::prefixes
