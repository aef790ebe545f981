#pragma once

#include "bgp/AnnouncementPool.h"

#include <cstdint>
#include <string_view>

// Prefix-to-origin tables in text, one prefix a line:
// - CAIDA's pfx2as: "PREFIX<TAB>LENGTH<TAB>ORIGINS", where "_" separates the
//   origins of a prefix announced by several ASes and "," the members of an
//   AS set ("1.0.0.0	24	13335", "192.0.2.0	24	4134_4809,4812");
// - "PREFIX ASN" lines: "1.0.0.0/24 13335", IPv4 and IPv6 mixed.
// Blank lines and lines starting with "#" are skipped. They show no AS path,
// so a prefix seen in one is never counted as a customer of its upstream.
namespace quendrel::bgp {

enum class TextTableKind { Pfx2as, PrefixAsn };

class TextTableReader {
public:
    TextTableReader(TextTableKind kind, AnnouncementPool &pool) : kind_(kind), pool_(pool) {}

    // Pools the line's prefix; raises BadLine for a malformed line.
    void AddLine(std::string_view line);
    std::uint64_t Entries() const noexcept { return entries_; }

private:
    TextTableKind kind_;
    AnnouncementPool &pool_;
    std::uint64_t entries_ = 0;
};

} // namespace quendrel::bgp
