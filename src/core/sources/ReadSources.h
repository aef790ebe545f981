#pragma once

#include "addresses/AddressSet.h"
#include "reading/BuildProgress.h"
#include "sources/AsDirectory.h"
#include "sources/PrefixSources.h"
#include "sources/RirStatistics.h"
#include "text/Refusals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The first stage of a route list: every source opened, its format told,
// and read into pools. A BGP table is opened, told and left unread for the
// lists stage: its announcements are pooled a bit a list, so they are read
// only once the choice has said which origins each list takes.
namespace quendrel::prefixes {

// An option the run cannot use: a filter for a kind of data none of the
// sources is (--country without RIR statistics, --origin-as or --operator
// without a BGP table). Taking it silently would let a mistyped file name pass unnoticed.
class UnusedOption : public IncompleteRequest {
public:
    UnusedOption(std::string option_, const std::string &why)
        : IncompleteRequest(option_ + " cannot apply: " + why), option(std::move(option_)) {}
    std::string option; // as the command line names it
};

struct SourcesInput {
    std::vector<std::string> from;           // files, or "-" for standard input
    std::vector<std::string> excludes;       // plain lists whose addresses no list takes
    addresses::Families excludedFamilies;    // of the excluded addresses
    std::vector<RirSelection> selections;    // one a list: the RIR records it takes
    // One list takes the addresses of plain lists among `from`; several have
    // nothing to tell them apart by, and refuse them.
    bool oneList = true;
    // Some list chooses origins by name or country: AS names and the RIR
    // files' registrations are kept for the choice.
    bool keepAsNames = false;
    // Some list chooses origin ASes: BGP tables are kept for the lists
    // stage, and refused without.
    bool choosesOrigins = false;
    // Read by a later stage (a delta's block list): counted in the
    // progress's total with the sources.
    std::vector<std::string> readLater;
    io::BuildProgress *progress = nullptr;
};

struct SourcePools {
    std::vector<std::optional<SourceSummary>> summaries;      // in `from`'s order; a table's once it is read
    // The BGP tables, opened and told (MRT, or text whose next line is its
    // first line of data), with their index in `from`.
    std::vector<std::pair<std::size_t, OpenedSource>> tables;
    std::vector<addresses::AddressSet> sets;                  // a list's RIR records (one list: and plain lists), not normalized
    AsDirectory directory;                                    // with keepAsNames: names and registrations
    addresses::AddressSet excluded;                           // normalized
};

// Sets the progress's total, then reads the excluded lists, then every
// source but the tables, in order.
// Raises as ReadPrefixSource and ReadPlainList do.
SourcePools ReadSources(const SourcesInput &input);

} // namespace quendrel::prefixes
