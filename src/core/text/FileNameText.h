#pragma once

#include <string>
#include <string_view>

namespace quendrel {

// A file name as messages print it: bytes that would act on a terminal or
// start a new line (C0 and C1 controls, DEL) and bytes that are not UTF-8 as
// \xHH; everything else, non-ASCII names too, as it is. Not cut short.
std::string FileNameForMessage(std::string_view name);

// The folder part of `path` with its trailing "/", or "" for a bare name,
// which the file functions take as the current folder.
std::string DirectoryOf(const std::string &path);

} // namespace quendrel
