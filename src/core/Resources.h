#pragma once

#include <optional>
#include <string_view>

// Data files built into the program, found by type and name without regard to
// case, the way the route script has always been looked up ("exefile"/"cnc").
namespace quendrel {

std::optional<std::string_view> FindResource(std::string_view type, std::string_view name) noexcept;

inline constexpr std::string_view kRouteScriptType = "EXEFILE";
inline constexpr std::string_view kRouteScriptName = "CNC";

} // namespace quendrel
