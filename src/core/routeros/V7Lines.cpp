#include "routeros/V7Lines.h"

#include "routeros/QuotedString.h"

namespace quendrel::v7 {

namespace {

void RequireHostRange(std::string_view startip, std::string_view endip) {
    const int first = RequireByte("start", startip);
    const int last = RequireByte("end", endip);
    if (first > last) {
        throw V7FieldRefused("start", "'" + std::string(startip) + "' is greater than end '" + std::string(endip) + "'",
                             FieldRule::StartAboveEnd, startip, endip);
    }
}

// `:for qos from=START to=END do={BODY}`, over a range already checked.
std::string HostLoop(std::string_view startip, std::string_view endip, const std::string &body) {
    return ":for qos from=" + std::string(startip) + " to=" + std::string(endip) + " do={" + body + "}";
}

// The expression the loop names each queue with.
std::string QueueName(std::string_view pc) { return "(" + QuoteRouterOsString(pc) + " . $qos)"; }

std::string InterfaceNamed(std::string_view lan) {
    RequireInterfaceName("lan", lan);
    return "[find name=" + QuoteRouterOsString(lan) + "]";
}

// Every property the port-mapping rule is added with; the undo line finds
// the rule by all of them.
std::string PortMappingProperties(std::string_view wip, std::string_view tcp, std::string_view wport,
                                  std::string_view nip, std::string_view nport) {
    RequireIpv4Address("wip", wip);
    RequireProtocolWithPorts("protocol", tcp);
    RequirePortOrRange("wport", wport);
    RequireIpv4Address("nip", nip);
    RequirePortOrRange("nport", nport);
    return "chain=dstnat dst-address=" + std::string(wip) + " protocol=" + std::string(tcp) +
           " dst-port=" + std::string(wport) + " action=dst-nat to-addresses=" + std::string(nip) +
           " to-ports=" + std::string(nport);
}

} // namespace

std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up) {
    RequireHostRange(startip, endip);
    RequireHostPrefix("ip", ip);
    const std::string downBits = RequireBandwidth("down", down);
    const std::string upBits = RequireBandwidth("up", up);
    return HostLoop(startip, endip,
                    "/queue simple add name=" + QueueName(pc) + " target=(" +
                        QuoteRouterOsString(std::string(ip) + ".") + " . $qos) max-limit=" + upBits + "/" +
                        downBits);
}

std::string BuildQueueUndo(std::string_view startip, std::string_view endip, std::string_view pc) {
    RequireHostRange(startip, endip);
    return HostLoop(startip, endip, "/queue simple remove [find name=" + QueueName(pc) + "]");
}

std::string BuildArpBinding() {
    return ":foreach mymac in=[/ip arp find dynamic=yes] do={/ip arp add copy-from=$mymac comment=" +
           QuoteRouterOsString(kArpBindingComment) + "}";
}

std::string BuildArpUndo() { return "/ip arp remove " + FindByComment(kArpBindingComment); }

std::string BuildMacChange(std::string_view lan, std::string_view mac) {
    const std::string interface = InterfaceNamed(lan);
    RequireUnicastMac("mac", mac);
    return "/interface ethernet set " + interface + " mac-address=" + std::string(mac);
}

std::string BuildMacUndo(std::string_view lan) {
    return "/interface ethernet reset-mac-address " + InterfaceNamed(lan);
}

std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport) {
    return "/ip firewall nat add " + PortMappingProperties(wip, tcp, wport, nip, nport);
}

std::string BuildPortMappingUndo(std::string_view wip, std::string_view tcp, std::string_view wport,
                                 std::string_view nip, std::string_view nport) {
    return "/ip firewall nat remove [find " + PortMappingProperties(wip, tcp, wport, nip, nport) + "]";
}

} // namespace quendrel::v7
