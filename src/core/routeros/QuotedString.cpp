#include "routeros/QuotedString.h"

namespace quendrel::v7 {

std::string QuoteRouterOsString(std::string_view bytes) {
    constexpr char kHexDigits[] = "0123456789ABCDEF";
    std::string literal;
    literal.reserve(bytes.size() + 2);
    literal.push_back('"');
    for (const char c : bytes) {
        const auto byte = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
        case '\\':
        case '$':
        case '?':
            literal.push_back('\\');
            literal.push_back(c);
            break;
        case '\n':
            literal.append("\\n");
            break;
        case '\r':
            literal.append("\\r");
            break;
        case '\t':
            literal.append("\\t");
            break;
        default:
            if (byte < 0x20 || byte == 0x7F) {
                literal.push_back('\\');
                literal.push_back(kHexDigits[byte >> 4]);
                literal.push_back(kHexDigits[byte & 0x0F]);
            } else {
                literal.push_back(c);
            }
        }
    }
    literal.push_back('"');
    return literal;
}

std::string FindByComment(std::string_view comment) {
    return "[find comment=" + QuoteRouterOsString(comment) + "]";
}

} // namespace quendrel::v7
