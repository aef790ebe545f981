#pragma once

// Says whether a built line is exactly its pieces, one after the other, and
// if not, where it first departs from them. The fault tests and the fuzz
// target both need this for lines too long or too many to print whole.

#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quendrel::testsupport {

// Empty when `line` is `pieces` joined; otherwise which piece (counted from
// 1) differs and at which byte of the line.
inline std::string LineMismatch(std::string_view line, std::initializer_list<std::string_view> pieces) {
    std::size_t offset = 0;
    std::size_t number = 0;
    for (const std::string_view piece : pieces) {
        ++number;
        if (line.substr(offset, piece.size()) != piece) {
            return "piece " + std::to_string(number) + " (" + std::to_string(piece.size()) +
                   " bytes) is not at byte " + std::to_string(offset) + " of the line";
        }
        offset += piece.size();
    }
    if (offset != line.size()) {
        return std::to_string(line.size() - offset) + " bytes follow the last piece";
    }
    return {};
}

} // namespace quendrel::testsupport
