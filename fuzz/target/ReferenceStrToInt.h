#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace quendrel::fuzzing {

// A second, deliberately different reading of a bandwidth figure, to hold the
// core's conversion against: the text is stripped down to a bare digit
// string, whose length alone settles whether it can be in range, and the
// standard library's strtoull reads the rest. Same answers as
// quendrel::TryStrToInt, or one of the two is wrong.
std::optional<std::int32_t> ReferenceStrToInt(std::string_view text);

// value × 8000 in decimal, built as (value × 8) followed by "000".
std::string ReferenceKiloToBits(std::int32_t value);

} // namespace quendrel::fuzzing
