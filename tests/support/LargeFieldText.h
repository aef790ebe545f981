#pragma once

// Field texts of any size for the tests of bad input: the core's builders
// take them directly, quendrel-cli as option values.

#include <algorithm>
#include <cstddef>
#include <string>

namespace quendrel::testsupport {

// `size` bytes led by `tag`, so that two fields swapped in the line show;
// blanks, quotes, a line break and Chinese in code page 936 and in UTF-8, so
// that any trimming, escaping or re-encoding shows too.
inline std::string LargeFieldText(char tag, std::size_t size) {
    const std::string unit = std::string(1, tag) + " \"\xCD\xF8\xCD\xA8\" \xE7\xBD\x91\xE9\x80\x9A\r\n$qos ";
    std::string text;
    text.reserve(size);
    while (text.size() < size) text.append(unit, 0, std::min(unit.size(), size - text.size()));
    return text;
}

} // namespace quendrel::testsupport
