#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace quendrel {

// Raised when a text is not an integer by the rules of StrToInt. The message
// is "'<text>' is not a valid integer value" with the text exactly as given.
class ConversionError : public std::runtime_error {
public:
    explicit ConversionError(std::string_view rejectedText);
    const std::string &RejectedText() const noexcept { return rejectedText_; }

private:
    std::string rejectedText_;
};

// Reads a signed 32-bit integer the way the router tool always has:
// leading blanks (0x20 only), one optional sign, then either decimal digits
// (range -2147483648..2147483647) or hexadecimal digits after "$", "x", "X",
// "0x" or "0X" (at most eight significant digits, taken as a 32-bit pattern,
// so "$FFFFFFFF" is -1). A "-" negates in 32-bit two's complement. Nothing may
// follow the last digit. Returns nullopt when the text is not such a figure.
std::optional<std::int32_t> TryStrToInt(std::string_view text) noexcept;

// As TryStrToInt, but raises ConversionError naming the text.
std::int32_t StrToInt(std::string_view text);

// A ConversionError that also knows which field the text came from ("down",
// "up"), for a front end that names the field. Its message is exactly
// ConversionError's, so whoever shows only the message shows the same words.
class FieldConversionError : public ConversionError {
public:
    FieldConversionError(std::string_view field, std::string_view rejectedText);
    const std::string &Field() const noexcept { return field_; }

private:
    std::string field_;
};

// As StrToInt, but raises FieldConversionError naming `field` and the text.
std::int32_t StrToInt(std::string_view field, std::string_view text);

} // namespace quendrel
