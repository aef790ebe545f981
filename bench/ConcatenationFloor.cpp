#include "ConcatenationFloor.h"

namespace quendrel::bench {

std::string Concatenate(std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) size += piece.size();
    std::string line;
    line.reserve(size);
    for (const std::string_view piece : pieces) line.append(piece);
    return line;
}

} // namespace quendrel::bench
