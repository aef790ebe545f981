#include "RouteScript.h"

#include "Resources.h"

namespace quendrel {

std::string_view RouteScript() noexcept {
    return FindResource(kRouteScriptType, kRouteScriptName).value_or(std::string_view{});
}

std::vector<std::string> RoutePrefixes() {
    constexpr std::string_view kEntryStart = "\r\nadd dst-address=";
    const std::string_view script = RouteScript();
    std::vector<std::string> prefixes;
    for (auto pos = script.find(kEntryStart); pos != std::string_view::npos;
         pos = script.find(kEntryStart, pos)) {
        pos += kEntryStart.size();
        const auto end = script.find(' ', pos);
        prefixes.emplace_back(script.substr(pos, end - pos));
    }
    return prefixes;
}

} // namespace quendrel
