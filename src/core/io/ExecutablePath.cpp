#include "io/ExecutablePath.h"

#include <filesystem>
#include <system_error>

namespace quendrel {

std::optional<std::string> ExecutableDirectory() {
    std::error_code error;
    const std::string path = std::filesystem::read_symlink("/proc/self/exe", error).string();
    const auto slash = path.rfind('/');
    if (error || slash == std::string::npos) return std::nullopt;
    return path.substr(0, slash + 1);
}

} // namespace quendrel
