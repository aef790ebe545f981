#pragma once

#include "prefixes/AddressSet.h"
#include "prefixes/BuildProgress.h"
#include "prefixes/RirStatistics.h"
#include "text/Refusals.h"

#include <cstddef>
#include <string>

// Reading whole sources, each a file or "-" for standard input, whose format
// is recognised from its first line of data.
namespace quendrel::prefixes {

struct SourceSummary {
    std::string name; // as the user gave it
    bool rir = false;
    RirHeader header;
    std::size_t recordsTaken = 0; // RIR records chosen
};

// Adds the chosen addresses of an RIR statistics file or a plain list to
// `set`. Raises BadInput naming the source and line, or for an RIR file cut
// short or damaged, the source and the counts that disagree.
SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               BuildProgress *progress = nullptr);

// Adds the addresses of a plain list to `set`.
void ReadPlainList(const std::string &name, const Families &families, AddressSet &set,
                   BuildProgress *progress = nullptr);

} // namespace quendrel::prefixes
