#include "sources/InputFormat.h"

#include "reading/InputLines.h"
#include "sources/AsDirectory.h"
#include "text/DecimalDigits.h"

#include <algorithm>

namespace quendrel::prefixes {

namespace {

constexpr std::size_t kMrtHeaderSize = 12;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

bool IsControl(char c) noexcept {
    const auto byte = static_cast<unsigned char>(c);
    return (byte < 0x20 && c != '\t' && c != '\n' && c != '\r') || byte == 0x7F;
}

std::size_t Count(std::string_view text, char c) noexcept { return static_cast<std::size_t>(std::ranges::count(text, c)); }

// An AS number or a list of them, well formed or not: "4134", "4134_4809",
// "AS4134", "-1", "100_".
bool LooksLikeOrigins(std::string_view word) noexcept {
    const auto allowed = [](char c) { return IsDigit(c) || c == '_' || c == ',' || c == '-' || c == 'A' || c == 'S' ||
                                             c == 'a' || c == 's'; };
    return std::ranges::any_of(word, IsDigit) && std::ranges::all_of(word, allowed);
}

bool IsPfx2asShape(std::string_view line) noexcept {
    if (Count(line, '\t') != 2) return false;
    const auto first = line.find('\t');
    const auto second = line.find('\t', first + 1);
    const std::string_view length = line.substr(first + 1, second - first - 1);
    return first > 0 && !length.empty() && std::ranges::all_of(length, IsDigit);
}

bool IsPrefixAsShape(std::string_view line) noexcept {
    const auto blank = line.find_first_of(" \t");
    if (blank == std::string_view::npos) return false;
    const std::string_view prefix = line.substr(0, blank);
    const std::string_view rest = io::TrimBlanks(line.substr(blank));
    return prefix.find('/') != std::string_view::npos && rest.find_first_of(" \t") == std::string_view::npos &&
           LooksLikeOrigins(rest);
}

// Whether a line of `text` is an AS's link; a cut last line counts, since
// only the page's shape is asked.
bool HoldsAsLink(std::string_view text) noexcept {
    while (!text.empty()) {
        const auto end = text.find('\n');
        if (IsAsLinkLine(text.substr(0, end))) return true;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return false;
}

} // namespace

bool IsBinaryHead(std::string_view head) noexcept {
    const std::string_view header = head.substr(0, kMrtHeaderSize);
    const std::string_view firstLine = head.substr(0, head.find('\n'));
    return header.find('\0') != std::string_view::npos || std::ranges::any_of(firstLine, IsControl);
}

InputFormat RecogniseDataLine(std::string_view line) noexcept {
    const std::string_view text = io::TrimBlanks(line);
    if (text.find('|') != std::string_view::npos) return InputFormat::RirStatistics;
    if (IsPfx2asShape(text)) return InputFormat::Pfx2AsTable;
    if (IsPrefixAsShape(text)) return InputFormat::PrefixAsTable;
    if (LooksLikeAsNamesLine(text)) return InputFormat::AsNames;
    return InputFormat::PlainList;
}

bool IsPageWithoutAsLinks(std::string_view head) noexcept {
    if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
    while (!head.empty()) {
        const auto end = head.find('\n');
        const std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        if (!io::IsDataLine(line)) continue;
        return io::TrimBlanks(line).starts_with('<') && !IsAsLinkLine(line) && !HoldsAsLink(head);
    }
    return false;
}

InputFormat RecogniseFormat(std::string_view head, bool whole) noexcept {
    head = head.substr(0, kRecognisedBytes);
    if (head.empty()) return whole ? InputFormat::Empty : InputFormat::Unrecognised;
    if (head.starts_with("\x1f\x8b") || head.starts_with("BZh")) return InputFormat::Compressed;
    if (IsBinaryHead(head)) {
        // Every MRT type is below 256, so its first byte is 0; a header cut
        // or damaged elsewhere is still MRT, for its reader to tell where.
        if (head.size() > 4 && head[4] != '\0') return InputFormat::Unrecognised;
        const bool updates = head.size() > 5 && (head[5] == 16 || head[5] == 17);
        return updates ? InputFormat::MrtUpdates : InputFormat::MrtTable;
    }
    if (head.starts_with(kByteOrderMark)) head.remove_prefix(kByteOrderMark.size());
    while (!head.empty()) {
        const auto end = head.find('\n');
        if (end == std::string_view::npos && !whole) return InputFormat::Unrecognised;
        std::string_view line = head.substr(0, end);
        head = end == std::string_view::npos ? std::string_view() : head.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        if (!io::IsDataLine(line)) continue;
        const InputFormat format = RecogniseDataLine(line);
        // No list of addresses starts with a tag: text that does is the
        // page, found without its list when it holds no AS's link.
        if (format == InputFormat::PlainList && io::TrimBlanks(line).starts_with('<')) return InputFormat::AsNames;
        return format;
    }
    // Comments that end with `head`, at a line end, may go on past it.
    return whole ? InputFormat::Empty : InputFormat::Unrecognised;
}

std::string_view FormatName(InputFormat format) noexcept {
    switch (format) {
    case InputFormat::Empty:
        return "no data";
    case InputFormat::PlainList:
        return "a plain list";
    case InputFormat::RirStatistics:
        return "RIR statistics";
    case InputFormat::Pfx2AsTable:
        return "a CAIDA pfx2as table";
    case InputFormat::PrefixAsTable:
        return "a prefix-to-AS table";
    case InputFormat::AsNames:
        return "an AS-names list";
    case InputFormat::MrtTable:
        return "an MRT routing table";
    case InputFormat::MrtUpdates:
        return "MRT update messages";
    case InputFormat::Compressed:
        return "compressed data";
    case InputFormat::Unrecognised:
        break;
    }
    return "binary data of no known format";
}

} // namespace quendrel::prefixes
