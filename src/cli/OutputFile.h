#pragma once

#include <string>
#include <string_view>

namespace quendrel::cli {

// The name that stands for standard output in `-o`, as with cat.
inline constexpr std::string_view kStandardOutputName = "-";

// Writes `bytes` where a subcommand's `-o PATH` points: standard output for
// "-", otherwise PATH as the core writer treats it (a file replaced whole, a
// link followed, a device or FIFO written in place). On failure reports
// "quendrel-cli: cannot write 'PATH': REASON" on standard error. Returns the
// exit status.
int WriteOutputFile(const std::string &path, std::string_view bytes);

} // namespace quendrel::cli
