#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace quendrel {

// A figure in kilobytes a second (the window's "K") as the bits a second the
// router takes: times 8000, as decimal text. The product is exact:
// -2147483648 gives "-17179869184000".
std::string KiloToBits(std::int32_t kilobytesPerSecond);

// The figure in `text` (see StrToInt) times 8000. Raises NotANumber.
std::string KiloToBits(std::string_view text);

} // namespace quendrel

// RouterOS console lines built from the window's field texts, as the window
// has always built them. Every field is copied byte for byte, whatever its
// encoding; only the bandwidth figures are interpreted. No line terminator is
// added.
namespace quendrel::legacy {

// A `:for` loop adding one simple queue per host number. `down` is converted
// before `up`, so when both are bad the error names `down`; the error is a
// NotANumber naming "down" or "up".
std::string BuildQueueLoop(std::string_view startip, std::string_view endip, std::string_view pc,
                           std::string_view ip, std::string_view down, std::string_view up);

// Turns every dynamic ARP entry into a static one.
std::string BuildArpBinding();

std::string BuildMacChange(std::string_view lan, std::string_view mac);

std::string BuildPortMapping(std::string_view wip, std::string_view tcp, std::string_view wport,
                             std::string_view nip, std::string_view nport);

} // namespace quendrel::legacy
