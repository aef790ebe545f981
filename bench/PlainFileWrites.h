#pragma once

#include <string>
#include <string_view>

namespace quendrel::bench {

// The floors of the route export: the same bytes to a temporary file beside
// `path`, renamed over it, with and without an fsync before the rename.
// Return false on any failure.
bool WriteAndRename(const std::string &path, std::string_view bytes);
bool WriteFsyncAndRename(const std::string &path, std::string_view bytes);

} // namespace quendrel::bench
