#pragma once

#include <exception>
#include <string>

// The downloader module's entries run their work through this: an exception
// must not leave the module, so what the work throws comes back as words.
namespace quendrel::fetch {

// Runs `work`; returns false, with `fault` said, when it threw.
template <typename Work>
bool RanWithoutFault(Work &&work, std::string &fault) noexcept {
    try {
        work();
        return true;
    } catch (const std::exception &error) {
        fault = error.what();
    } catch (...) {
        fault = "an unexpected fault in the downloader";
    }
    return false;
}

} // namespace quendrel::fetch
