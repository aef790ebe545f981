#pragma once

#include <string>
#include <string_view>

namespace quendrel::cli {

// `text` with A-Z made a-z, for names the command line reads without regard
// to case; other bytes, non-ASCII ones included, stay as they are.
inline std::string AsciiLower(std::string_view text) {
    std::string lower(text);
    for (char &c : lower) {
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

} // namespace quendrel::cli
