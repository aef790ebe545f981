#include "prefixes/RouteGateway.h"

#include "RouteScriptRewrite.h"
#include "prefixes/AddressText.h"

namespace quendrel::prefixes {

std::optional<std::string> RouteGatewayProblem(const std::string &gateway, Families families) {
    const bool ipv6Address = ParseIpv6(gateway).has_value();
    if (gateway.find(':') != std::string::npos && !ipv6Address) return "'" + gateway + "' is not an IPv6 address";
    if (!ipv6Address) {
        if (auto problem = GatewayProblem(gateway)) return problem;
    }
    if (ipv6Address && families.ipv4) {
        return "the IPv6 gateway '" + gateway + "' cannot carry IPv4 routes; use --family ipv6 or an interface name";
    }
    if (ParseIpv4(gateway) && families.ipv6) {
        return "the IPv4 gateway '" + gateway + "' cannot carry IPv6 routes; use --family ipv4 or an interface name";
    }
    return std::nullopt;
}

} // namespace quendrel::prefixes
