#include "ScriptHeader.h"

#include "ProjectInfo.h"
#include "RouterOsString.h"

#include <algorithm>

namespace quendrel::prefixes {

namespace {

using v7::QuoteRouterOsString;

bool AllDigits(const std::string &text) {
    return !text.empty() && std::ranges::all_of(text, [](char c) { return c >= '0' && c <= '9'; });
}

std::string Joined(const std::vector<std::string> &words, std::string_view separator) {
    std::string text;
    for (const auto &word : words) {
        if (!text.empty()) text += separator;
        text += word;
    }
    return text;
}

std::string SourceLine(std::string_view role, const SourceSummary &source) {
    std::string line = std::string(role) + " " + (source.name == "-" ? "standard input" : QuoteRouterOsString(source.name));
    if (!source.rir) return line + ": plain list";
    line += ": RIR statistics";
    const RirHeader &header = source.header;
    if (header.present) {
        line += " of " + QuoteRouterOsString(header.registry);
        if (AllDigits(header.serial)) line += ", serial " + header.serial;
        if (AllDigits(header.records)) line += ", " + header.records + " records";
    }
    return line + ", " + std::to_string(source.recordsTaken) + " records taken";
}

// Every block is aligned, so the sum of 2^(bits - length) never overflows
// short of the whole IPv6 space, which is a single /0.
template <typename Address> std::string AddressTotal(const std::vector<Block<Address>> &blocks) {
    constexpr int kBits = kAddressBits<Address>;
    if (sizeof(Address) > 4 && blocks.size() == 1 && blocks.front().length == 0) {
        return "340282366920938463463374607431768211456";
    }
    Uint128 total = 0;
    for (const auto &block : blocks) total += Uint128{1} << (kBits - block.length);
    return DecimalText(total);
}

std::string FormName(const ScriptTarget &target) {
    switch (target.form) {
    case ListForm::Route:
        return "routes";
    case ListForm::AddressList:
        return "address list " + QuoteRouterOsString(target.list);
    case ListForm::Cidr:
        break;
    }
    return "CIDR blocks";
}

} // namespace

std::vector<std::string> ScriptHeader(const ScriptTarget &target, const ScriptOrigin &origin,
                                      const BlockList &blocks, std::optional<DeltaCounts> delta) {
    std::vector<std::string> lines;
    lines.push_back(std::string(kProgramName) + " " + kVersion + " (quendrel-cli prefixes): " +
                    (delta ? "delta" : "full") + " script, " + FormName(target) + ", tag " +
                    QuoteRouterOsString(target.tag));
    for (const auto &source : origin.from) lines.push_back(SourceLine("from", source));
    for (const auto &source : origin.since) lines.push_back(SourceLine("since", source));
    for (const auto &name : origin.excludes) {
        lines.push_back("exclude " + (name == "-" ? std::string("standard input") : QuoteRouterOsString(name)));
    }
    const Families &families = origin.selection.families;
    std::string filters = std::string("family ") + (families.ipv4 && families.ipv6 ? "all" : families.ipv6 ? "ipv6" : "ipv4");
    const bool anyRir = std::ranges::any_of(origin.from, &SourceSummary::rir) ||
                        std::ranges::any_of(origin.since, &SourceSummary::rir);
    if (anyRir) {
        filters += "; countries " + Joined(origin.selection.countries, " ") + "; status " +
                   Joined(origin.selection.statuses, " ");
    }
    lines.push_back(filters);
    if (families.ipv4) {
        lines.push_back("ipv4: " + std::to_string(blocks.ipv4.size()) + " blocks, " + AddressTotal(blocks.ipv4) +
                        " addresses");
    }
    if (families.ipv6) {
        lines.push_back("ipv6: " + std::to_string(blocks.ipv6.size()) + " blocks, " + AddressTotal(blocks.ipv6) +
                        " addresses");
    }
    if (delta) {
        lines.push_back("changes: " + std::to_string(delta->added) + " blocks added, " +
                        std::to_string(delta->removed) + " removed");
    }
    return lines;
}

} // namespace quendrel::prefixes
