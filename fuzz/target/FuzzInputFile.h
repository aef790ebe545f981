#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sys/mman.h>
#include <unistd.h>

// The fuzzer's bytes as an open file, read from its start, as the readers
// read any file: one memory file a target, emptied and refilled each run.
inline int InputFile(const std::uint8_t *data, std::size_t size) {
    static const int fd = memfd_create("quendrel-fuzz", MFD_CLOEXEC);
    if (fd < 0 || ftruncate(fd, 0) != 0 || lseek(fd, 0, SEEK_SET) != 0) std::abort();
    for (std::size_t written = 0; written < size;) {
        const ssize_t wrote = write(fd, data + written, size - written);
        if (wrote <= 0) std::abort();
        written += static_cast<std::size_t>(wrote);
    }
    if (lseek(fd, 0, SEEK_SET) != 0) std::abort();
    return fd;
}
