#pragma once

#include "bgp/AnnouncementPool.h"
#include "bgp/TableSummary.h"
#include "addresses/AddressSet.h"
#include "io/BuildProgress.h"
#include "prefixes/InputFormat.h"
#include "prefixes/RirStatistics.h"
#include "text/Refusals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

// Reading whole sources, each a file or "-" for standard input, whose format
// is recognised from its data: an MRT routing table from its first record
// header, the text formats from their first line of data.
namespace quendrel::prefixes {

struct SourceSummary {
    std::string name; // as the user gave it
    bool rir = false;
    RirHeader header;
    std::size_t recordsTaken = 0; // RIR records chosen
    std::optional<bgp::TableSummary> table; // for a BGP table (MRT or text)
    InputFormat format = InputFormat::Empty; // what it held
    std::vector<std::size_t> recordsTakenByList; // of a source read for several lists: those that chose countries, in order
};

// Adds the chosen addresses of an RIR statistics file or a plain list to
// `set`, and pools the announcements of a BGP table in `tables`, which the
// caller classifies once every table is read. Raises BadInput naming the
// source and line (or record), or for an RIR file cut short or damaged the
// source and the counts that disagree, and IncompleteRequest for an RIR file without
// a country or a table without an origin AS (`tables` null or empty).
SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, addresses::AddressSet &set,
                               io::BuildProgress *progress = nullptr, bgp::AnnouncementPool *tables = nullptr);

// Reads `name` once for several lists: `selections[i]` chooses the RIR
// records of `sets[i]` (a list without countries takes none), and a BGP
// table is pooled in `tables`, whose lists are the same. A plain list is
// refused: it has no origin or country to tell lists apart by. Raises as
// ReadPrefixSource does.
SourceSummary ReadPrefixSourceForLists(const std::string &name, const std::vector<RirSelection> &selections,
                                       std::vector<addresses::AddressSet> &sets, io::BuildProgress *progress,
                                       bgp::AnnouncementPool &tables);

// Reads `name` whole with every check a --from source gets and keeps
// nothing: whether a download is a whole, readable source, and of which
// format. Raises BadInput as ReadPrefixSource does.
InputFormat CheckWholeSource(const std::string &name, io::BuildProgress *progress = nullptr);

// Adds the addresses of a plain list to `set`.
void ReadPlainList(const std::string &name, const addresses::Families &families, addresses::AddressSet &set,
                   io::BuildProgress *progress = nullptr);

} // namespace quendrel::prefixes
