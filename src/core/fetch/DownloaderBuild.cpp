// Which build the downloader module is of (DownloaderBuild.h).

#include "fetch/DownloaderBuild.h"

extern "C" __attribute__((visibility("default"))) const char quendrel_downloader_build[] = QUENDREL_DOWNLOADER_BUILD;
