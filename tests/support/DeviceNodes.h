#pragma once

// Private stand-ins for /dev/null and /dev/full. A writer under test must
// never be aimed at the real devices: the tests run as root on CI, where a
// regression would replace the machine's own device.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/sysmacros.h>

namespace quendrel::test_files {

struct DeviceNumber {
    unsigned majorNumber;
    unsigned minorNumber;
};

inline constexpr DeviceNumber kNullDevice{1, 3};
inline constexpr DeviceNumber kFullDevice{1, 7};

// Makes a character device node at `path`. Returns nullopt once it is made,
// or why it cannot be used here: mknod refused without the privilege, or a
// file system mounted nodev, where the node would not open.
inline std::optional<std::string> MakeDeviceNode(const std::filesystem::path &path, DeviceNumber device) {
    struct statvfs fileSystem {};
    if (::statvfs(path.parent_path().c_str(), &fileSystem) == 0 && (fileSystem.f_flag & ST_NODEV) != 0) {
        return path.parent_path().string() + " is on a file system mounted nodev";
    }
    if (::mknod(path.c_str(), S_IFCHR | 0666, makedev(device.majorNumber, device.minorNumber)) != 0) {
        return "mknod " + path.string() + ": " + std::strerror(errno);
    }
    return std::nullopt;
}

} // namespace quendrel::test_files
