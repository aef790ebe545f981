#include "PlainFileWrites.h"

#include <cstdio>
#include <fcntl.h>
#include <unistd.h>

namespace quendrel::bench {

namespace {

bool Write(const std::string &path, std::string_view bytes, bool flushToDisk) {
    const std::string temporary = path + ".floor.tmp";
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
    if (fd < 0) return false;
    bool ok = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
    if (ok && flushToDisk) ok = ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    return ok && std::rename(temporary.c_str(), path.c_str()) == 0;
}

} // namespace

bool WriteAndRename(const std::string &path, std::string_view bytes) {
    return Write(path, bytes, false);
}

bool WriteFsyncAndRename(const std::string &path, std::string_view bytes) {
    return Write(path, bytes, true);
}

} // namespace quendrel::bench
