#pragma once

#include <string_view>

namespace quendrel::cli {

inline constexpr const char *kCliName = "quendrel-cli";

// Writes `bytes` to standard output unchanged and flushes them at once, so that
// a full disk, a file-size limit or a closed descriptor is seen here. On
// failure reports it on standard error and returns false.
bool WriteStandardOutput(std::string_view bytes);

// `line` and a newline on standard error, exactly as given.
void WriteErrorLine(std::string_view line);

// "quendrel-cli: " + `message` on standard error.
void ReportError(std::string_view message);

} // namespace quendrel::cli
