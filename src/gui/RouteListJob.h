#pragma once

#include "prefixes/ListsBuild.h"
#include "prefixes/RouteListBuild.h"
#include "prefixes/RouteListSummary.h"

#include <cstddef>
#include <optional>
#include <string>

namespace quendrel {

// Where the built list goes. `fallback`, when not empty, is used in place
// of `path` when `path`'s folder is not the user's to write, as the window's
// route file does. The blocks the script loads go beside it, in the file
// named with kBlockListSuffix added, for the next delta to start from.
inline constexpr const char *kBlockListSuffix = ".blocks";

struct RouteListDestination {
    std::string path;
    std::string fallback;
};

// A delta the shrink guard refused, in figures, for the dialog to offer the
// ways forward: the guard raised for this run only, or the full script.
struct ShrinkFigures {
    unsigned allowedPercent = 0;
    unsigned neededPercent = 0; // the least limit that lets this very delta through
};

struct RouteListOutcome {
    enum class Result { Written, Cancelled, Refused, WriteFailed };
    Result result = Result::Cancelled;
    std::string message;     // Refused and WriteFailed: the notice in the window's words
    std::optional<ShrinkFigures> shrink; // Refused by the shrink guard
    std::string writtenPath; // Written: the script; its block list is beside it
    bool elsewhere = false;  // Written to the fallback
    prefixes::RouteListSummary summary;
};

// Builds the list of `request` and writes it, then its block list, each
// whole through the atomic writer; run off the GUI thread. Once
// `request.progress` is cancelled the target is not touched. A block list
// that would replace `request.since` is refused: the router holds those
// blocks until it imports the script. Lets no error escape.
RouteListOutcome RunRouteListJob(const prefixes::RouteListRequest &request, const RouteListDestination &destination) noexcept;

// The same for a script of several lists, always a full one; its block
// list holds each list's in turn.
RouteListOutcome RunRouteListsJob(const prefixes::RouteListsRequest &request,
                                  const RouteListDestination &destination) noexcept;

} // namespace quendrel
