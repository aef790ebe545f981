#include "RouterOsV7.h"

#include "CommandBuilders.h"
#include "ProjectInfo.h"
#include "RouteScript.h"
#include "RouterOsString.h"

namespace quendrel::v7 {

std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up) {
    const int first = RequireByte("start", startip);
    const int last = RequireByte("end", endip);
    if (first > last) {
        throw InvalidInput("start", "'" + std::string(startip) + "' is greater than end '" +
                                        std::string(endip) + "'");
    }
    RequireHostPrefix("ip", ip);
    const std::string downBits = KiloToBits(down);
    const std::string upBits = KiloToBits(up);
    return ":for qos from=" + std::string(startip) + " to=" + std::string(endip) +
           " do={/queue simple add name=(" + QuoteRouterOsString(pc) + " . $qos) target=(" +
           QuoteRouterOsString(std::string(ip) + ".") + " . $qos) max-limit=" + upBits + "/" +
           downBits + "}";
}

std::string BuildArpBinding() {
    return ":foreach mymac in=[/ip arp find dynamic=yes] do={/ip arp add copy-from=$mymac}";
}

std::string BuildMacChange(std::string_view lan, std::string_view mac) {
    RequireUnicastMac("mac", mac);
    return "/interface ethernet set [find name=" + QuoteRouterOsString(lan) +
           "] mac-address=" + std::string(mac);
}

std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport) {
    RequireIpv4Address("wip", wip);
    RequireProtocol("protocol", tcp);
    RequirePortOrRange("wport", wport);
    RequireIpv4Address("nip", nip);
    RequirePortOrRange("nport", nport);
    return "/ip firewall nat add chain=dstnat dst-address=" + std::string(wip) +
           " protocol=" + std::string(tcp) + " dst-port=" + std::string(wport) +
           " action=dst-nat to-addresses=" + std::string(nip) + " to-ports=" + std::string(nport);
}

std::string BuildRouteScript() {
    std::string script = std::string("# ") + kProgramName + " " + kVersion + " RouterOS v7: " +
                         kMakerName + " " + kHomePage + "/\r\n/ip route\r\n";
    for (const auto &prefix : RoutePrefixes()) {
        script += "add dst-address=" + prefix + " gateway=" + std::string(kGatewayPlaceholder) +
                  " check-gateway=ping scope=255 target-scope=10 disabled=no\r\n";
    }
    return script;
}

} // namespace quendrel::v7
