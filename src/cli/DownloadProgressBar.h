#pragma once

#include "fetch/Download.h"

#include <chrono>
#include <cstdint>
#include <string>

namespace quendrel::cli {

// A one-line bar on standard error while a file downloads: bytes so far,
// the total when the server announced one, and the rate. Shown only when
// standard error is a terminal; elsewhere (a cron job's mail, a log) it
// writes nothing.
class DownloadProgressBar {
public:
    explicit DownloadProgressBar(std::string label);
    ~DownloadProgressBar();
    DownloadProgressBar(const DownloadProgressBar &) = delete;
    DownloadProgressBar &operator=(const DownloadProgressBar &) = delete;

    // The report for the fetcher; null when there is no terminal to show it on.
    fetch::TransferReport Report();

private:
    void Show(std::uint64_t received, std::uint64_t total, bool force);

    std::string label_;
    bool shown_ = false;
    std::chrono::steady_clock::time_point start_;
    std::chrono::steady_clock::time_point lastShown_;
};

} // namespace quendrel::cli
