#include "io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <optional>
#include <pthread.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace quendrel {

namespace {

// The kernel gives up after this many links in one lookup; so does FollowLinks.
constexpr int kMaxLinksFollowed = 40;

WriteOutcome Failure(int error) { return {false, std::strerror(error)}; }

WriteOutcome Success() { return {true, {}}; }

// The directory part of `path` with its trailing "/", or "" for a bare name.
std::string DirectoryOf(const std::string &path) {
    const auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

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

// Holds SIGPIPE back while a FIFO or socket is written, so that a reader who
// goes away shows up as EPIPE instead of ending the program. A SIGPIPE raised
// meanwhile is taken back, unless one was pending before.
class HeldSigpipe {
public:
    HeldSigpipe() {
        ::sigemptyset(&pipeOnly_);
        ::sigaddset(&pipeOnly_, SIGPIPE);
        ::pthread_sigmask(SIG_BLOCK, &pipeOnly_, &previousMask_);
        wasPending_ = IsPending();
    }
    ~HeldSigpipe() {
        if (!wasPending_ && IsPending()) {
            const timespec noWait{0, 0};
            ::sigtimedwait(&pipeOnly_, nullptr, &noWait);
        }
        ::pthread_sigmask(SIG_SETMASK, &previousMask_, nullptr);
    }
    HeldSigpipe(const HeldSigpipe &) = delete;
    HeldSigpipe &operator=(const HeldSigpipe &) = delete;

private:
    static bool IsPending() {
        sigset_t pending;
        return ::sigpending(&pending) == 0 && ::sigismember(&pending, SIGPIPE) == 1;
    }

    sigset_t pipeOnly_{};
    sigset_t previousMask_{};
    bool wasPending_ = false;
};

// Writes into what is already there, as `>` in a shell does to a device or a
// FIFO: no creation, no truncation, no rename. Opening a FIFO waits for its
// reader.
WriteOutcome WriteDirectly(const std::string &path, std::string_view bytes) {
    const HeldSigpipe held;
    int fd;
    do {
        fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
    } while (fd < 0 && errno == EINTR);
    if (fd < 0) return Failure(errno);
    int error = 0;
    bool ok = WriteAll(fd, bytes, error);
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    return ok ? Success() : Failure(error);
}

int ReadLink(const std::string &path, std::string &target) {
    std::vector<char> buffer(256);
    for (;;) {
        const ssize_t length = ::readlink(path.c_str(), buffer.data(), buffer.size());
        if (length < 0) return errno;
        if (static_cast<std::size_t>(length) < buffer.size()) {
            target.assign(buffer.data(), static_cast<std::size_t>(length));
            return 0;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// The name a chain of symbolic links ends at, and what stands there.
struct Destination {
    std::string path;
    std::optional<struct stat> existing; // nullopt: nothing there yet
};

// Follows `path` link by link, reading each one, because a dangling link
// names a file that does not exist yet and the kernel will not resolve it.
// Returns 0 or the errno that stopped it.
int FollowLinks(const std::string &path, Destination &destination) {
    std::string current = path;
    for (int followed = 0;; ++followed) {
        struct stat status {};
        if (::lstat(current.c_str(), &status) != 0) {
            if (errno != ENOENT) return errno;
            destination = {current, std::nullopt};
            return 0;
        }
        if (!S_ISLNK(status.st_mode)) {
            destination = {current, status};
            return 0;
        }
        if (followed == kMaxLinksFollowed) return ELOOP;
        std::string target;
        if (const int error = ReadLink(current, target)) return error;
        // A relative link is read from the link's own directory.
        current = target.starts_with('/') ? target : DirectoryOf(current) + target;
    }
}

// Opens a new temporary file beside `path`, created by us alone (O_EXCL), with
// the usual 0666 & ~umask mode so the renamed file looks like any other.
int CreateTemporary(const std::string &path, std::string &temporaryPath, int &error) {
    static std::atomic<unsigned> counter{0};
    const std::string directory = DirectoryOf(path);
    const std::string base = path.substr(directory.size());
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

// Gives the new file the replaced one's owner, group and permission bits.
// Owner and group are set as far as the process may; being refused is no
// error, the way `cp -p` treats it.
bool TakeOverOwnerAndMode(int fd, const struct stat &replaced, int &error) {
    struct stat created {};
    if (::fstat(fd, &created) != 0) {
        error = errno;
        return false;
    }
    if (created.st_uid != replaced.st_uid || created.st_gid != replaced.st_gid) {
        if (::fchown(fd, replaced.st_uid, replaced.st_gid) != 0) {
            // A group the process belongs to may still be set without the owner.
            if (errno != EPERM ||
                (::fchown(fd, static_cast<uid_t>(-1), replaced.st_gid) != 0 && errno != EPERM)) {
                error = errno;
                return false;
            }
        }
    }
    // After the owner, whose change clears the set-user-ID and set-group-ID bits.
    if (::fchmod(fd, replaced.st_mode & 07777) != 0) {
        error = errno;
        return false;
    }
    return true;
}

// Flushes the directory so that the rename itself survives a crash. When the
// directory cannot be opened for reading, or its file system cannot flush a
// directory (EINVAL), the file is in place all the same and that is success.
bool SyncDirectory(const std::string &directory, int &error) {
    const int fd = ::open(directory.empty() ? "." : directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return true;
    const bool ok = ::fsync(fd) == 0 || errno == EINVAL;
    if (!ok) error = errno;
    ::close(fd);
    return ok;
}

WriteOutcome ReplaceAtomically(const Destination &destination, std::string_view bytes) {
    std::string temporaryPath;
    int error = 0;
    const int fd = CreateTemporary(destination.path, temporaryPath, error);
    if (fd < 0) return Failure(error);

    bool ok = (!destination.existing || TakeOverOwnerAndMode(fd, *destination.existing, error)) &&
              WriteAll(fd, bytes, error);
    if (ok && ::fsync(fd) != 0) {
        ok = false;
        error = errno;
    }
    if (::close(fd) != 0 && ok) {
        ok = false;
        error = errno;
    }
    if (ok && ::rename(temporaryPath.c_str(), destination.path.c_str()) != 0) {
        ok = false;
        error = errno;
    }
    if (!ok) {
        ::unlink(temporaryPath.c_str());
        return Failure(error);
    }
    return SyncDirectory(DirectoryOf(destination.path), error) ? Success() : Failure(error);
}

// A directory is refused and anything but a regular file is written in place;
// nullopt leaves a regular file to be replaced.
std::optional<WriteOutcome> WriteUnlessRegular(const std::string &path, const struct stat &status,
                                               std::string_view bytes) {
    if (S_ISDIR(status.st_mode)) return Failure(EISDIR);
    if (!S_ISREG(status.st_mode)) return WriteDirectly(path, bytes);
    return std::nullopt;
}

} // namespace

WriteOutcome WriteFileAtomically(const std::string &path, std::string_view bytes) {
    // First through the kernel's eyes: it resolves links that name no file,
    // such as /dev/stdout's /proc/self/fd/1, straight to the open device or
    // pipe, which is then written where it is.
    struct stat followed {};
    if (::stat(path.c_str(), &followed) == 0) {
        if (auto outcome = WriteUnlessRegular(path, followed, bytes)) return *outcome;
    } else if (errno != ENOENT) {
        return Failure(errno); // ELOOP for a loop of links among them
    }
    Destination destination;
    if (const int error = FollowLinks(path, destination)) return Failure(error);
    // Looked at again by name: something else may have been put there meanwhile.
    if (destination.existing) {
        if (auto outcome = WriteUnlessRegular(destination.path, *destination.existing, bytes)) return *outcome;
    }
    return ReplaceAtomically(destination, bytes);
}

} // namespace quendrel
