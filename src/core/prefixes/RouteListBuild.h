#pragma once

#include "AddressSet.h"
#include "BuildProgress.h"
#include "RirStatistics.h"
#include "RouteListScript.h"
#include "RouteListSummary.h"
#include "TextSink.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Everything a route list is built from, read and checked as a whole before a
// byte is written. The command line and the window both build through here,
// so that the same choices give the same file.
namespace quendrel::prefixes {

struct RouteListRequest {
    std::vector<std::string> from;     // the data: files, or "-" for standard input
    std::vector<std::string> excludes; // plain lists taken out of the result
    std::vector<std::string> since;    // the data the router was last loaded from; empty for a full script
    RirSelection selection;            // countries, statuses and families
    std::vector<std::uint32_t> originAs; // for BGP tables: the origin ASes whose announcements are taken
    ScriptTarget target;               // the output form and where the blocks go on the router
    BuildProgress *progress = nullptr; // counts the bytes read and can stop the reading
};

// A list that has been read and checked: writing it cannot fail for a reason
// of the data, only of the sink.
class PreparedRouteList {
public:
    virtual ~PreparedRouteList() = default;
    virtual void Write(const TextSink &sink) const = 0;
    // What the list holds, for the notice a front end shows once it is written.
    virtual const RouteListSummary &Summary() const = 0;
};

// Reads every source of `request` and returns what writes the result.
// Raises BuildCancelled once `request.progress` is cancelled,
// CountryRequired when an RIR file came without a country, and
// PrefixInputError for input that cannot be used or an empty result that a
// script would turn into the removal of a whole list.
std::unique_ptr<PreparedRouteList> PrepareRouteList(const RouteListRequest &request);

} // namespace quendrel::prefixes
