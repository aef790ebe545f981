#include "fetch/SourceFetch.h"

#include "fetch/NamedSources.h"

#include <cstdlib>

namespace quendrel::fetch {

namespace {

constexpr std::uint64_t kUrlLimit = 8192ull * 1024 * 1024;

} // namespace

bool IsFetched(std::string_view text) { return IsSourceName(text) || IsWebAddress(text); }

std::string SourceBaseFromEnvironment() {
    const char *base = std::getenv("QUENDREL_SOURCE_BASE");
    return base == nullptr ? "" : base;
}

CachedSource FetchSource(const std::string &nameOrUrl, const SourceFetching &fetching, const WholeFileCheck &check,
                         const TransferReport &report) {
    const bool url = IsWebAddress(nameOrUrl);
    if (!url && !IsSourceName(nameOrUrl)) {
        throw BadInput({RefusalReason::NotASourceOrUrl, nameOrUrl},
                       "'" + nameOrUrl + "' is neither a source name nor an http:// or https:// URL");
    }
    if (fetching.offline) {
        const auto entry = url ? fetching.cache.Find(nameOrUrl) : fetching.cache.NewestOf(nameOrUrl);
        if (!entry) {
            throw BadInput({RefusalReason::NotInCache, nameOrUrl}, nameOrUrl + ": not in the cache '" + fetching.cache.Folder() +
                           "'; fetch it once without --offline");
        }
        return {fetching.cache.DataPath(entry->url), *entry, false};
    }
    const Download download = url ? Download{nameOrUrl, "", "", kUrlLimit}
                                  : ResolveSourceName(nameOrUrl, fetching.base, fetching.settings);
    Fetched fetched = FetchIntoCache(download, fetching.cache, fetching.settings, check, report);
    return {fetched.path, fetched.entry, fetched.transferred};
}

} // namespace quendrel::fetch
