#pragma once

#include "fetch/FetchCache.h"
#include "text/Refusals.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>

// Downloads over HTTP and HTTPS (libcurl) into the cache, put in place only
// when whole. Certificates are always checked: against the system's
// authorities, or the ones of a given file, never not at all. Proxies come
// from the usual variables (http_proxy, https_proxy, no_proxy), as libcurl
// reads them.
namespace quendrel::fetch {

struct FetchSettings {
    std::string caFile;                 // PEM authorities instead of the system's; "" for the system's
    long maxRedirects = 8;
    long connectTimeoutSeconds = 30;
    long stallTimeoutSeconds = 60;      // no byte for this long ends the transfer
};

// The bytes received so far and the total the server announced (0 when it
// did not); returns false to stop the transfer, which then ends in
// io::BuildCancelled with the cache as it was.
using TransferReport = std::function<bool(std::uint64_t received, std::uint64_t total)>;

// Whether a downloaded file is whole, as a reader of its format judges:
// reads the file open as `fd` (from its start) and returns what is wrong,
// or nothing when it is whole. `url` names it in messages.
using WholeFileCheck = std::function<std::optional<std::string>(int fd, const std::string &url)>;

// A download that failed or was refused. what() is "URL: FAULT".
class FetchFailed : public BadInput {
public:
    FetchFailed(const std::string &url, const std::string &fault, RefusalCause cause = {})
        : BadInput(std::move(cause), url + ": " + fault), url_(url), fault_(fault) {}
    const std::string &Url() const noexcept { return url_; }
    const std::string &Fault() const noexcept { return fault_; }

private:
    std::string url_;
    std::string fault_;
};

struct Download {
    std::string url;
    std::string source;            // the named source, kept in the cache record; "" for a URL
    std::string checksumUrl;       // the publisher's ".md5" of the file, or ""
    std::uint64_t sizeLimit = 0;   // the most bytes taken; 0 for no limit
};

struct Fetched {
    std::string path;         // the cached file
    CacheEntry entry;
    bool transferred = false; // false when the server said the cached file is current
};

// Fetches `download` into `cache`: a conditional request when the cache has
// the URL, and otherwise, or when it changed, the whole file into a
// temporary file in the cache folder, put in place only after the announced
// length, the publisher's checksum and `check` all agree. Any fault raises
// FetchFailed naming the URL, and leaves the previous entry as it was and
// nothing new in the folder.
Fetched FetchIntoCache(const Download &download, const FetchCache &cache, const FetchSettings &settings,
                       const WholeFileCheck &check, const TransferReport &report = {});

// A small text (a folder listing, a checksum file) into memory, under the
// same rules; FetchFailed when it is larger than `sizeLimit`.
std::string FetchText(const std::string &url, const FetchSettings &settings, std::uint64_t sizeLimit);

// "Quendrel/VERSION".
std::string UserAgent();

} // namespace quendrel::fetch
