#pragma once

#include "PrefixSources.h"
#include "RouteListScript.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// The comment lines at the top of a script: what made it, from what, with
// which filters, and what it holds.
namespace quendrel::prefixes {

struct ScriptOrigin {
    std::vector<SourceSummary> from;
    std::vector<SourceSummary> since; // empty for a full script
    std::vector<std::string> excludes;
    RirSelection selection;
    std::vector<std::uint32_t> originAs; // chosen for BGP tables
};

struct DeltaCounts {
    std::size_t added = 0;
    std::size_t removed = 0;
};

// The lines, without "# ". `set` is the whole new set, normalized; a delta
// also says how many blocks it adds and removes. Every text that comes from the user
// or a file is quoted, so that no byte of it can end the comment.
std::vector<std::string> ScriptHeader(const ScriptTarget &target, const ScriptOrigin &origin,
                                      const AddressSet &set, std::optional<DeltaCounts> delta);

} // namespace quendrel::prefixes
