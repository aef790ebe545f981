#pragma once

#include "AddressSet.h"
#include "BuildProgress.h"
#include "RirStatistics.h"
#include "bgp/AnnouncementPool.h"
#include "bgp/TableSummary.h"

#include <cstddef>
#include <optional>
#include <stdexcept>
#include <string>

// Reading whole sources, each a file or "-" for standard input, whose format
// is recognised from its data: an MRT routing table from its first record
// header, the text formats from their first line of data.
namespace quendrel::prefixes {

// An RIR statistics file was given but no country was chosen: the command
// line is incomplete rather than the data wrong.
class CountryRequired : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A BGP table was given but no origin AS was chosen.
class OriginRequired : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct SourceSummary {
    std::string name; // as the user gave it
    bool rir = false;
    RirHeader header;
    std::size_t recordsTaken = 0; // RIR records chosen
    std::optional<bgp::TableSummary> table; // for a BGP table (MRT or text)
};

// Adds the chosen addresses of an RIR statistics file or a plain list to
// `set`, and pools the announcements of a BGP table in `tables`, which the
// caller classifies once every table is read. Raises PrefixInputError naming
// the source and line (or record), CountryRequired and OriginRequired.
SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               bgp::AnnouncementPool &tables, BuildProgress *progress = nullptr);

// Adds the addresses of a plain list to `set`.
void ReadPlainList(const std::string &name, const Families &families, AddressSet &set,
                   BuildProgress *progress = nullptr);

} // namespace quendrel::prefixes
