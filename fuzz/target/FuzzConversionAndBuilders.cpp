// libFuzzer target over the bandwidth-figure conversion and the four command
// builders. Every input is used twice:
//  - whole, as one figure for TryStrToInt, StrToInt and KiloToBits, checked
//    against an independent reading (ReferenceStrToInt);
//  - split into field texts (FuzzedDataProvider's backslash-terminated
//    strings, so any byte can occur in a field) in the order down, up,
//    startip, endip, pc, ip, lan, mac, wip, tcp, wport, nip, nport, each
//    builder's line then checked to be its literal pieces with the field
//    bytes in their places.
// A broken check prints what failed and aborts, which libFuzzer reports as a
// crash and saves the input for.

#include "routeros/LegacyLines.h"
#include "text/IntegerConversion.h"
#include "LinePieces.h"
#include "ReferenceStrToInt.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <string>
#include <string_view>

using namespace quendrel;
using namespace quendrel::legacy;
using fuzzing::ReferenceKiloToBits;
using fuzzing::ReferenceStrToInt;

namespace {

void Require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

void RequirePieces(std::string_view builder, std::string_view line, std::initializer_list<std::string_view> pieces) {
    const std::string mismatch = testsupport::LineMismatch(line, pieces);
    Require(mismatch.empty(), std::string(builder) + ": " + mismatch);
}

std::string ExpectedMessage(std::string_view text) { return "'" + std::string(text) + "' is not a valid integer value"; }

void RequireRejection(const NotANumber &error, std::string_view text, std::string_view who) {
    Require(error.RejectedText() == text, std::string(who) + ": the error names another text");
    // what() is a C string: a NUL in the text ends it there, for both sides.
    Require(std::strcmp(error.what(), ExpectedMessage(text).c_str()) == 0, std::string(who) + ": wrong error message");
}

void CheckConversion(std::string_view text) {
    const auto expected = ReferenceStrToInt(text);
    const auto got = TryStrToInt(text);
    Require(got.has_value() == expected.has_value(), "TryStrToInt accepts what the reference rejects, or the reverse");
    if (expected) Require(*got == *expected, "TryStrToInt reads another value than the reference");

    try {
        const std::int32_t value = StrToInt(text);
        Require(expected && value == *expected, "StrToInt disagrees with the reference");
    } catch (const NotANumber &error) {
        Require(!expected, "StrToInt rejected a figure");
        RequireRejection(error, text, "StrToInt");
    }

    try {
        const std::string bits = KiloToBits(text);
        Require(expected && bits == ReferenceKiloToBits(*expected), "KiloToBits is not the figure times 8000");
    } catch (const NotANumber &error) {
        Require(!expected, "KiloToBits rejected a figure");
        RequireRejection(error, text, "KiloToBits");
    }
}

void CheckQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc, std::string_view ip,
                    std::string_view down, std::string_view up) {
    const auto downValue = ReferenceStrToInt(down);
    const auto upValue = ReferenceStrToInt(up);
    std::string line;
    try {
        line = BuildQueueLoop(startip, endip, pc, ip, down, up);
    } catch (const NotANumber &error) {
        Require(!downValue || !upValue, "BuildQueueLoop rejected two good figures");
        // down is read first, so it is the one named whenever it is bad.
        RequireRejection(error, downValue ? up : down, "BuildQueueLoop");
        return;
    }
    Require(downValue && upValue, "BuildQueueLoop accepted a bad figure");
    const std::string downBits = ReferenceKiloToBits(*downValue);
    const std::string upBits = ReferenceKiloToBits(*upValue);
    RequirePieces("BuildQueueLoop", line,
                  {":for qos from ", startip, " to ", endip, " do={/queue simple add name=(", pc,
                   " . $qos) dst-address=(", ip, ". . $qos) max-limit=", downBits, "/", upBits,
                   " interface=all disabled=no}"});
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    CheckConversion(std::string_view(reinterpret_cast<const char *>(data), size));

    FuzzedDataProvider provider(data, size);
    auto next = [&provider] { return provider.ConsumeRandomLengthString(size_t{1} << 20); };
    const std::string down = next(), up = next(), startip = next(), endip = next(), pc = next(), ip = next();
    const std::string lan = next(), mac = next();
    const std::string wip = next(), tcp = next(), wport = next(), nip = next(), nport = next();

    CheckQueueLoop(startip, endip, pc, ip, down, up);
    RequirePieces("BuildArpBinding", BuildArpBinding(),
                  {":foreach mymac in=[/ip arp find dynamic=yes ] do=[/ip arp add copy-from=$mymac]"});
    RequirePieces("BuildMacChange", BuildMacChange(lan, mac), {"/ interface ethernet set ", lan, " mac-address=", mac});
    RequirePieces("BuildPortMapping", BuildPortMapping(wip, tcp, wport, nip, nport),
                  {"/ ip firewall nat add chain=dstnat dst-address=(", wip, ") protocol=", tcp, " dst-port=", wport,
                   " to-addresses=(", nip, ") to-ports=", nport, " action=dst-nat comment=\"\""});
    return 0;
}
