#pragma once

#include "fetch/Download.h"
#include "fetch/FetchCache.h"

#include <string>

// A named source or a URL made a file in the cache: fetched (or found
// current), or with `offline` taken from the cache as it is.
namespace quendrel::fetch {

struct SourceFetching {
    FetchCache cache{FetchCache::DefaultFolder()};
    FetchSettings settings;
    std::string base; // a mirror's (or a test server's) base for named sources; "" for the publishers
    bool offline = false;
};

struct CachedSource {
    std::string path;
    CacheEntry entry;
    bool transferred = false; // a body came
};

// Whether `text` is fetched rather than read as a file: a source name or an
// http(s) URL.
bool IsFetched(std::string_view text);

// FetchFailed for a failed download, BadInput for a name no rule knows or,
// offline, one the cache does not have; io::BuildCancelled when `report`
// stopped it.
CachedSource FetchSource(const std::string &nameOrUrl, const SourceFetching &fetching, const WholeFileCheck &check,
                         const TransferReport &report = {});

// The base of named sources from QUENDREL_SOURCE_BASE, "" when unset.
std::string SourceBaseFromEnvironment();

} // namespace quendrel::fetch
