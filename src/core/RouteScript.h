#pragma once

#include <string>
#include <string_view>
#include <vector>

// The stored script of static routes to the Netcom address blocks: code page
// 936 text, CR LF line ends, every gateway the placeholder kGatewayPlaceholder.
namespace quendrel {

// "网通网关" in code page 936.
inline constexpr std::string_view kGatewayPlaceholder = "\xCD\xF8\xCD\xA8\xCD\xF8\xB9\xD8";

std::string_view RouteScript() noexcept;

// The destination prefixes of the stored script, in its order ("58.16.0.0/16"...).
std::vector<std::string> RoutePrefixes();

} // namespace quendrel
