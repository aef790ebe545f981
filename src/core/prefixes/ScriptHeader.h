#pragma once

#include "prefixes/PrefixSources.h"
#include "prefixes/RouteListScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The comment lines at the top of a script: what made it, from what, with
// which filters, and what it holds.
namespace quendrel::prefixes {

struct ScriptOrigin {
    std::vector<SourceSummary> from;
    std::string since; // a delta's block list; empty for a full script
    std::vector<std::string> excludes;
    RirSelection selection;
    std::vector<std::uint32_t> originAs; // chosen for BGP tables
    std::vector<std::string> originRules; // how origins chosen by name or country were taken; empty when none were
};

struct DeltaCounts {
    std::size_t held = 0; // the blocks the router holds before the delta
    std::size_t added = 0;
    std::size_t removed = 0;
};

// The lines, without "# ". `set` is the whole new set, normalized; a delta
// also says how many blocks it adds and removes. Every text that comes from the user
// or a file is quoted, so that no byte of it can end the comment.
std::vector<std::string> ScriptHeader(const ScriptTarget &target, const ScriptOrigin &origin,
                                      const addresses::AddressSet &set, std::optional<DeltaCounts> delta);

} // namespace quendrel::prefixes
