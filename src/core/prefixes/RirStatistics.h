#pragma once

#include "prefixes/AddressSet.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// The registries' statistics exchange format ("delegated-apnic-latest"): an
// optional version line "2|apnic|20261211|81234|...", summary lines
// "apnic|*|ipv4|*|N|summary", and records
// "registry|cc|type|start|value|date|status[|extra...]". "#" starts a comment.
namespace quendrel::prefixes {

// Which records are taken.
struct RirSelection {
    std::vector<std::string> countries; // upper case, e.g. "CN"
    std::vector<std::string> statuses;  // lower case, e.g. "allocated"
    Families families;
};

// What the version line says about the file, when it has one.
struct RirHeader {
    bool present = false;
    std::string registry;
    std::string serial;  // the file's date, e.g. "20261211"
    std::string records; // the count of records it declares
};

// Takes the lines of one file in order. Every ipv4 and ipv6 record is
// checked, chosen or not; records of other types (asn) are skipped.
class RirStatisticsReader {
public:
    RirStatisticsReader(const RirSelection &selection, AddressSet &set) : selection_(selection), set_(set) {}

    // Raises BadLine for a malformed line.
    void AddLine(std::string_view line);
    const RirHeader &Header() const noexcept { return header_; }
    std::size_t RecordsTaken() const noexcept { return taken_; }

private:
    void AddRecord(const std::string_view *fields);
    bool Chosen(std::string_view country, std::string_view status) const;

    const RirSelection &selection_;
    AddressSet &set_;
    RirHeader header_;
    bool seenData_ = false;
    std::size_t taken_ = 0;
};

// Whether the first line of data (not blank, not a comment) is in this
// format rather than a plain list.
bool LooksLikeRirLine(std::string_view line) noexcept;

} // namespace quendrel::prefixes
