#pragma once

#include <string>
#include <string_view>

namespace quendrel {

struct WriteOutcome {
    bool ok = false;
    std::string reason; // the system's reason when !ok, e.g. "No space left on device"
};

// Writes `bytes` to `path` so that `path` is either the old file, untouched, or
// the complete new one: the bytes go to a temporary file in the same
// directory, which is flushed to disk, closed and renamed over `path`. On any
// failure the temporary file is removed. A process that keeps SIGXFSZ at its
// default dies on a file-size limit before it can report; ignore it to get an
// error instead.
WriteOutcome WriteFileAtomically(const std::string &path, std::string_view bytes);

} // namespace quendrel
