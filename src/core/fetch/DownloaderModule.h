#pragma once

#include "fetch/HttpTransfer.h"

#include <string>

// The downloader module (HttpTransfer.h for downloads, push/RestSession.h
// for the REST client), loaded the first time a transfer is about to start
// and kept for the rest of the run. It is looked for only at its installed
// place relative to the running program (the same in the build tree), never
// along a search path or a variable's, so that no one else's file is loaded;
// and it is taken only when it is of this program's own build
// (DownloaderBuild.h).
namespace quendrel::fetch {

// The module's path, for messages.
std::string DownloaderModulePath();

// What the module exports as `symbol`, the module loaded on the first call.
// Null, with `why` said, when the module is missing, of another build, or
// lacks the symbol.
void *DownloaderEntry(const char *symbol, std::string &why);

// The module's transfer function. FetchFailed naming `url` when the module
// is missing or not the one this program was built with.
RunTransferFunction LoadDownloader(const std::string &url);

} // namespace quendrel::fetch
