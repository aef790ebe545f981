#pragma once

#include "text/Refusals.h"

#include <string>
#include <string_view>

// Checks on the field texts that the RouterOS v7 lines take as bare values
// (numbers, addresses, ports, protocol, MAC). A v7 line is meant to be
// accepted by the router as it stands, so a text the router would refuse, or
// would read as more than one value, is refused here instead (FieldRefused).
namespace quendrel::v7 {

// Which rule a field text broke, for a front end that words it its own way.
enum class FieldRule {
    Byte,                 // an integer from 0 to 255
    HostPrefix,           // three numbers joined by dots
    Ipv4Address,
    Port,                 // a port or a range of them
    PortRangeOrder,       // a range whose first port is above its last
    Protocol,
    ProtocolWithoutPorts,
    NegativeFigure,
    PlainDecimal,         // a figure with a sign, blank, leading zero or hexadecimal
    EmptyInterface,
    MacAddress,
    MulticastMac,
    StartAboveEnd,        // the first host number above the last (OtherText: the last)
};

// A FieldRefused whose what() and Reason() are as before, that also says
// which rule the text broke and the text itself.
class V7FieldRefused : public FieldRefused {
public:
    V7FieldRefused(std::string_view field, std::string_view reason, FieldRule rule, std::string_view rejectedText,
                   std::string_view otherText = {})
        : FieldRefused(field, reason), rule_(rule), rejectedText_(rejectedText), otherText_(otherText) {}
    FieldRule Rule() const noexcept { return rule_; }
    const std::string &RejectedText() const noexcept { return rejectedText_; }
    const std::string &OtherText() const noexcept { return otherText_; }

private:
    FieldRule rule_;
    std::string rejectedText_;
    std::string otherText_;
};

// Numbers are plain decimal digits without sign, blank or leading zero
// ("010" is refused: some readers take it as octal).

// An integer from 0 to 255; returns it.
int RequireByte(std::string_view field, std::string_view text);

// Three numbers from 0 to 255 joined by dots, e.g. "192.168.0".
void RequireHostPrefix(std::string_view field, std::string_view text);

// A dotted-quad IPv4 address, e.g. "192.168.0.251".
void RequireIpv4Address(std::string_view field, std::string_view text);

// A port from 1 to 65535, or a range "a-b" of two such ports with a <= b.
void RequirePortOrRange(std::string_view field, std::string_view text);

// A protocol name that RouterOS's firewall knows (lower case, e.g. "tcp") or a
// protocol number from 0 to 255.
void RequireProtocol(std::string_view field, std::string_view text);

// As RequireProtocol, and one that has ports, since the router refuses
// dst-port and to-ports on any other: tcp, udp, udp-lite, sctp or dccp, by
// name or number.
void RequireProtocolWithPorts(std::string_view field, std::string_view text);

// A bandwidth figure in kilobytes a second, as the bits a second the router
// takes (times 8000). A text that the integer rules of StrToInt refuse raises
// NotANumber, the window's own error, as in the older lines; a
// negative figure, which the router refuses, and one those rules read but
// that is not plain decimal (a sign, a blank, a leading zero, hexadecimal)
// raise FieldRefused. Zero passes: to the router it means no limit.
std::string RequireBandwidth(std::string_view field, std::string_view text);

// A name that can match an interface: not empty, since `[find name=""]`
// matches none and the command would then quietly change nothing.
void RequireInterfaceName(std::string_view field, std::string_view text);

// Six pairs of hex digits joined by ":", not a multicast address (a set low
// bit in the first octet), since an interface needs a unicast address.
void RequireUnicastMac(std::string_view field, std::string_view text);

} // namespace quendrel::v7
