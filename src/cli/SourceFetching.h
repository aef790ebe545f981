#pragma once

#include <string>
#include <vector>

namespace CLI {
class App;
}

namespace quendrel::cli {

// The options of every command that fetches named sources or URLs.
struct FetchOptions {
    bool offline = false;
    std::string caFile;
};

void AddFetchOptions(CLI::App &command, FetchOptions &options);

// `values` with every source name and URL among them replaced by the path of
// its file in the cache, fetched (with a progress bar on a terminal) and
// checked whole, or with --offline taken from the cache with its age told
// on standard error. Files pass unchanged. Raises BadInput (a
// fetch::FetchFailed for a failed download) naming the source and the fault.
std::vector<std::string> FetchedPaths(const std::vector<std::string> &values, const FetchOptions &options);

} // namespace quendrel::cli
