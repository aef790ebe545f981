#pragma once

#include "bgp/TableSummary.h"
#include "addresses/AddressSet.h"
#include "reading/BuildProgress.h"
#include "reading/InputLines.h"
#include "sources/InputFormat.h"
#include "sources/RirStatistics.h"
#include "text/Refusals.h"

#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// Reading whole sources, each a file or "-" for standard input, whose format
// is recognised from its data: an MRT routing table from its first record
// header, the text formats from their first line of data.
namespace quendrel::prefixes {

class AsDirectory;

struct SourceSummary {
    std::string name; // as the user gave it
    bool rir = false;
    RirHeader header;
    std::size_t recordsTaken = 0; // RIR records chosen
    std::optional<bgp::TableSummary> table; // for a BGP table (MRT or text)
    InputFormat format = InputFormat::Empty; // what it held
    std::size_t asNames = 0; // the ASes an AS-names list named
    std::vector<std::size_t> recordsTakenByList; // of a source read for several lists: those that chose countries, in order
};

// A source opened and its format told, and nothing read yet but what
// telling it took: a build tells the sources that name ASes from the tables
// before it reads any of them.
struct OpenedSource {
    std::string name; // as the user gave it
    std::unique_ptr<io::ByteSource> bytes; // its data, but for a source told by `lines`
    // Text whose first line of data lies past the first bytes looked at:
    // read up to that line, which is the next one given.
    std::unique_ptr<io::LineSource> lines;
    InputFormat format = InputFormat::Empty;
    io::Compression compression = io::Compression::None;
    bool binary = false;
};

// Raises BadInput when `name` cannot be opened, or when a line of text read
// to tell its format is refused.
OpenedSource OpenPrefixSource(const std::string &name, io::BuildProgress *progress = nullptr);

// Adds the chosen addresses of an RIR statistics file or a plain list to
// `set`, and gives `directory` the names of an AS-names list and the
// countries of an RIR file's asn records. A BGP table is not read here: it
// waits for the origins chosen, in a pool (see ReadSources).
// Raises BadInput naming the source and line (or record), or for an RIR
// file cut short or damaged the source and the counts that disagree, and
// IncompleteRequest for an RIR file without a country (unless a `directory`
// takes its registrations), a BGP table (no origin AS is chosen to read it
// for) or an AS-names list without a `directory`.
SourceSummary ReadPrefixSource(OpenedSource source, const RirSelection &selection, addresses::AddressSet &set,
                               AsDirectory *directory = nullptr);
SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, addresses::AddressSet &set,
                               io::BuildProgress *progress = nullptr, AsDirectory *directory = nullptr);

// Reads `source` once for several lists: `selections[i]` chooses the RIR
// records of `sets[i]` (a list without countries takes none). A plain list
// is refused: it has no origin or country to tell lists apart by. Raises as
// ReadPrefixSource does.
SourceSummary ReadPrefixSourceForLists(OpenedSource source, const std::vector<RirSelection> &selections,
                                       std::vector<addresses::AddressSet> &sets, AsDirectory *directory = nullptr);

// Adds the addresses of a plain list to `set`.
void ReadPlainList(const std::string &name, const addresses::Families &families, addresses::AddressSet &set,
                   io::BuildProgress *progress = nullptr);

} // namespace quendrel::prefixes
