#pragma once

#include <string>

namespace quendrel::platform {

// Where a file goes that cannot go beside the program: the user's documents
// folder, or their home folder when there is none. As a local 8-bit path
// ending in "/".
std::string FallbackFolder();

} // namespace quendrel::platform
