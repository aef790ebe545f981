#pragma once

#include "addresses/AddressSet.h"
#include "choice/ChooseOrigins.h"
#include "sources/ReadSources.h"
#include "text/Refusals.h"

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

// The third stage of a route list: each list's address set, from the pools
// the sources stage read and the origins the choice took. The tables are
// read here, into a pool of the chosen origins (see ReadTables), and dealt out
// once: what each list's origins announce, its customers' when asked, its
// RIR records, less the excluded addresses; with several lists, each
// address goes one way.
namespace quendrel::prefixes {

// No block is left once the sources are read, chosen from and excluded from.
class NothingMatched : public BadInput {
public:
    using BadInput::BadInput;
};

// One list, from every kind of source.
struct OneListInput {
    RirSelection selection; // its countries, statuses and families
    // How it chooses origins, for the refusal of a choice no table serves.
    bool choosesOrigins = false;             // by any rule
    bool choosesByNumber = false;            // --origin-as
    const char *firstRuleOption = nullptr;   // by name or country: the option of the first such rule
    // Also the prefixes whose origin is not chosen, but every path of which
    // reaches it through a chosen AS: the customers of a chosen upstream.
    bool withCustomers = false;
    // A window keeps its country and origin-AS fields filled whatever data
    // is chosen, so there they are not a request to refuse when unused.
    bool refuseUnusedFilters = true;
    bool statusesChosen = false; // refused without RIR data
};

struct ListSet {
    addresses::AddressSet set;                           // normalized, the excluded taken out; may be empty
    std::optional<addresses::AddressSet> customersAdded; // with customers: what they added
    std::vector<SourceSummary> from;                     // what each source held, in order
    ResolvedOrigins origins;                             // as the choice took them
};

// Raises as ReadTables does, and UnusedOption for a filter none of the
// sources can serve (countries or statuses without RIR statistics, origins
// or customers without a BGP table).
ListSet BuildListSet(const OneListInput &input, SourcePools pools, ChosenOrigins chosen);

// One list of several, from RIR statistics and BGP tables.
struct ListRules {
    std::string name;
    std::string tag;                 // for the refusal of a list left empty
    bool choosesCountries = false;
    bool choosesOrigins = false;
    bool customers = false;          // counts its chosen origins' customers
    addresses::Families families;
    std::vector<std::size_t> except; // the lists it leaves their addresses to
    // The way its addresses go, shared with the lists it must not claim an
    // address with; none for an address list that may overlap.
    std::optional<std::string> way;
};

struct ListSets {
    std::vector<addresses::AddressSet> sets;           // normalized, in the input's order
    std::vector<std::optional<addresses::AddressSet>> customersAdded; // of the lists with customers: what they added
    std::vector<std::vector<std::pair<std::string, addresses::AddressSet>>> gaveUp; // to which list, what
    std::vector<std::optional<std::size_t>> rirRecordsTaken; // of the lists RIR statistics were read for
    std::vector<SourceSummary> from;
    ChosenOrigins origins;
};

// Each list in its turn takes what is left it in its way: the file's order,
// but each list after those it leaves addresses to (no cycle of excepts).
// Raises as ReadTables does, IncompleteRequest for a list whose countries or
// origins none of the sources serves, and NothingMatched naming a list left
// without addresses.
ListSets BuildListSets(const std::vector<ListRules> &lists, SourcePools pools, ChosenOrigins chosen);

} // namespace quendrel::prefixes
