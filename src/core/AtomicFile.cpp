#include "AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace quendrel {

namespace {

WriteOutcome Failure(int error) { return {false, std::strerror(error)}; }

bool WriteAll(int fd, std::string_view bytes, int &error) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            error = errno;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Opens a new temporary file beside `path`, created by us alone (O_EXCL), with
// the usual 0666 & ~umask mode so the renamed file looks like any other.
int CreateTemporary(const std::string &path, std::string &temporaryPath, int &error) {
    static std::atomic<unsigned> counter{0};
    const auto slash = path.rfind('/');
    const std::string directory = slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
    const std::string base = slash == std::string::npos ? path : path.substr(slash + 1);
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporaryPath = directory + "." + base + "." + std::to_string(::getpid()) + "." +
                        std::to_string(counter++) + ".tmp";
        const int fd = ::open(temporaryPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd >= 0) return fd;
        if (errno != EEXIST) break;
    }
    error = errno;
    return -1;
}

} // namespace

WriteOutcome WriteFileAtomically(const std::string &path, std::string_view bytes) {
    std::string temporaryPath;
    int error = 0;
    const int fd = CreateTemporary(path, temporaryPath, error);
    if (fd < 0) return Failure(error);

    bool ok = WriteAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporaryPath.c_str(), path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporaryPath.c_str());
        return Failure(error);
    }
    return {true, {}};
}

} // namespace quendrel
