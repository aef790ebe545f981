#pragma once

#include <exception>
#include <string>

// The core's refusals in the window's words (UTF-8 Chinese), built from what
// each refusal carries: the file, the line or the record and byte, the figures,
// the choice that is missing. The command line keeps the core's English.
namespace quendrel {

std::string RefusalInWindowWords(const std::exception &refusal);

} // namespace quendrel
