#pragma once

// The downloader module says which build it is of, so that a program loads
// only the module built with it: what crosses into the module (HttpTransfer.h,
// push/RestSession.h) is laid out as that build laid it out. The text is the
// project's version, the compiler's and a digest of those headers, made by
// the build (src/core/CMakeLists.txt) for the module and its loader alike.
namespace quendrel::fetch {

inline constexpr const char *kDownloaderBuildSymbol = "quendrel_downloader_build";

} // namespace quendrel::fetch
