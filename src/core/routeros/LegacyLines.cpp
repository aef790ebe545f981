#include "routeros/LegacyLines.h"

#include "text/IntegerConversion.h"

#include <cstdint>
#include <initializer_list>

namespace quendrel {

namespace {

std::string Join(std::initializer_list<std::string_view> pieces) {
    std::size_t total = 0;
    for (auto piece : pieces) total += piece.size();
    std::string line;
    line.reserve(total);
    for (auto piece : pieces) line.append(piece);
    return line;
}

} // namespace

std::string KiloToBits(std::int32_t kilobytesPerSecond) {
    // 64 bits hold every 32-bit figure times 8000 without overflow.
    return std::to_string(std::int64_t{kilobytesPerSecond} * 8000);
}

std::string KiloToBits(std::string_view text) { return KiloToBits(StrToInt(text)); }

namespace legacy {

std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up) {
    const std::string downBits = KiloToBits(StrToInt("down", down));
    const std::string upBits = KiloToBits(StrToInt("up", up));
    return Join({":for qos from ", startip, " to ", endip,
                 " do={/queue simple add name=(", pc, " . $qos) dst-address=(", ip,
                 ". . $qos) max-limit=", downBits, "/", upBits, " interface=all disabled=no}"});
}

std::string BuildArpBinding() {
    return ":foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]";
}

std::string BuildMacChange(std::string_view lan, std::string_view mac) {
    return Join({"/ interface ethernet set ", lan, " mac-address=", mac});
}

std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport) {
    return Join({"/ ip firewall nat add chain=dstnat dst-address=(", wip, ") protocol=", tcp,
                 " dst-port=", wport, " to-addresses=(", nip, ") to-ports=", nport,
                 " action=dst-nat comment=\"\""});
}

} // namespace legacy

} // namespace quendrel
