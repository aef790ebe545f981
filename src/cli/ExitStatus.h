#pragma once

namespace quendrel::cli {

// The program's exit statuses, as a shell script tells them apart.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitFailure = 1; // the work could not be done: a bad figure, a failed write
inline constexpr int kExitUsage = 2;   // the command line itself is wrong

} // namespace quendrel::cli
