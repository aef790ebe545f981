#include "DownloadProgressBar.h"

#include <cstdio>
#include <unistd.h>

namespace quendrel::cli {

namespace {

constexpr auto kInterval = std::chrono::milliseconds(200);
constexpr int kBarWidth = 24;

std::string Amount(double bytes) {
    const char *units[] = {"B", "kB", "MB", "GB", "TB"};
    int unit = 0;
    while (bytes >= 1000 && unit < 4) {
        bytes /= 1000;
        ++unit;
    }
    char text[32];
    std::snprintf(text, sizeof text, unit == 0 ? "%.0f %s" : "%.1f %s", bytes, units[unit]);
    return text;
}

} // namespace

DownloadProgressBar::DownloadProgressBar(std::string label)
    : label_(std::move(label)), start_(std::chrono::steady_clock::now()) {}

DownloadProgressBar::~DownloadProgressBar() {
    // The line is cleared, so that what follows starts on a clean one.
    if (shown_) {
        std::fputs("\r\033[K", stderr);
        std::fflush(stderr);
    }
}

fetch::TransferReport DownloadProgressBar::Report() {
    if (::isatty(STDERR_FILENO) != 1) return {};
    return [this](std::uint64_t received, std::uint64_t total) {
        Show(received, total, false);
        return true;
    };
}

void DownloadProgressBar::Show(std::uint64_t received, std::uint64_t total, bool force) {
    const auto now = std::chrono::steady_clock::now();
    if (!force && shown_ && now - lastShown_ < kInterval) return;
    if (!shown_ && received == 0) return;
    lastShown_ = now;
    shown_ = true;
    const double seconds = std::chrono::duration<double>(now - start_).count();
    std::string line = "\r" + label_ + " ";
    if (total > 0) {
        const int filled = static_cast<int>(kBarWidth * (static_cast<double>(received) / static_cast<double>(total)));
        line += "[" + std::string(static_cast<std::size_t>(std::min(filled, kBarWidth)), '#') +
                std::string(static_cast<std::size_t>(kBarWidth - std::min(filled, kBarWidth)), ' ') + "] ";
        line += Amount(static_cast<double>(received)) + " of " + Amount(static_cast<double>(total));
    } else {
        line += Amount(static_cast<double>(received));
    }
    if (seconds > 0.2) line += "  " + Amount(static_cast<double>(received) / seconds) + "/s";
    line += "\033[K";
    std::fputs(line.c_str(), stderr);
    std::fflush(stderr);
}

} // namespace quendrel::cli
