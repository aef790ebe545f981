#pragma once

#include "reading/BuildProgress.h"
#include "sources/InputFormat.h"

#include <string>

namespace quendrel::prefixes {

// Reads `name` whole with every check a --from source gets and keeps
// nothing: whether a download is a whole, readable source, and of which
// format. Raises BadInput as the build's reading of sources does.
InputFormat CheckWholeSource(const std::string &name, io::BuildProgress *progress = nullptr);

} // namespace quendrel::prefixes
