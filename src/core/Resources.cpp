#include "Resources.h"

#include <algorithm>
#include <cstddef>

namespace quendrel::embedded {
extern const unsigned char route_script[];
extern const std::size_t route_script_size;
} // namespace quendrel::embedded

namespace quendrel {

namespace {

struct Resource {
    std::string_view type;
    std::string_view name;
    const unsigned char *bytes;
    const std::size_t *size;
};

const Resource kResources[] = {
    {kRouteScriptType, kRouteScriptName, embedded::route_script, &embedded::route_script_size},
};

char AsciiLower(char c) noexcept { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool SameIgnoringCase(std::string_view a, std::string_view b) noexcept {
    return std::ranges::equal(a, b, [](char x, char y) { return AsciiLower(x) == AsciiLower(y); });
}

} // namespace

std::optional<std::string_view> FindResource(std::string_view type, std::string_view name) noexcept {
    for (const auto &resource : kResources) {
        if (SameIgnoringCase(resource.type, type) && SameIgnoringCase(resource.name, name)) {
            return std::string_view(reinterpret_cast<const char *>(resource.bytes), *resource.size);
        }
    }
    return std::nullopt;
}

} // namespace quendrel
