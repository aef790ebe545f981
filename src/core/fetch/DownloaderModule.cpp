#include "fetch/DownloaderModule.h"

#include "fetch/Download.h"
#include "fetch/DownloaderBuild.h"
#include "writing/ExecutablePath.h"

#include <cstring>
#include <dlfcn.h>

namespace quendrel::fetch {

namespace {

struct Loaded {
    void *module = nullptr;
    std::string path;
    std::string why; // why it is not loaded, when it is not
};

Loaded Load() {
    const std::string path = DownloaderModulePath();
    if (path.empty()) return {nullptr, path, "the system does not tell where this program is"};
    // Never closed: libcurl keeps global state from its first transfer on.
    void *module = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (module == nullptr) {
        const char *error = ::dlerror();
        return {nullptr, path, error != nullptr ? error : "no reason given"};
    }
    const auto *build = static_cast<const char *>(::dlsym(module, kDownloaderBuildSymbol));
    if (build == nullptr || std::strcmp(build, QUENDREL_DOWNLOADER_BUILD) != 0) {
        return {nullptr, path,
                "it is of another build (" + std::string(build != nullptr ? build : "unnamed") + ", this program is " +
                    QUENDREL_DOWNLOADER_BUILD + ")"};
    }
    return {module, path, {}};
}

const Loaded &Module() {
    static const Loaded loaded = Load();
    return loaded;
}

} // namespace

std::string DownloaderModulePath() {
    const auto folder = ExecutableDirectory();
    return folder ? *folder + QUENDREL_DOWNLOADER_FROM_PROGRAM : std::string();
}

void *DownloaderEntry(const char *symbol, std::string &why) {
    const Loaded &loaded = Module();
    if (loaded.module == nullptr) {
        why = loaded.why;
        return nullptr;
    }
    void *entry = ::dlsym(loaded.module, symbol);
    if (entry == nullptr) why = std::string("it lacks ") + symbol + ", so it is not this program's";
    return entry;
}

RunTransferFunction LoadDownloader(const std::string &url) {
    std::string why;
    void *entry = DownloaderEntry(kRunTransferSymbol, why);
    if (entry == nullptr) {
        const std::string path = Module().path;
        throw FetchFailed(url, "cannot load the downloader '" + path + "': " + why,
                          {RefusalReason::DownloaderMissing, path, {why}});
    }
    return reinterpret_cast<RunTransferFunction>(entry);
}

} // namespace quendrel::fetch
