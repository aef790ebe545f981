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

// "quendrel-cli: " + `message` on standard error. Every error message of the
// program goes through here, as it stands: no punctuation is added.
void ReportError(std::string_view message);

// An error about the value of option `--name`: "quendrel-cli: --name: message".
void ReportOptionError(std::string_view name, std::string_view message);

// A command line that is wrong in itself: reports `message`, then points at
// the help of `commandPath` ("quendrel-cli queue"), and returns the usage
// exit status.
int ReportUsageError(std::string_view message, std::string_view commandPath);

} // namespace quendrel::cli
