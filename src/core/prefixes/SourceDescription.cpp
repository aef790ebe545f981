#include "prefixes/SourceDescription.h"

#include "prefixes/RirStatistics.h"

#include "io/ByteSource.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <string_view>
#include <unistd.h>
#include <vector>

namespace quendrel::prefixes {

namespace {

constexpr std::size_t kLookedAt = 64 * 1024;
constexpr std::size_t kMrtHeaderSize = 12;
constexpr std::uint16_t kTableDump = 12;
constexpr std::uint16_t kTableDumpV2 = 13;
constexpr std::uint16_t kBgp4mp = 16;
constexpr std::uint16_t kBgp4mpEt = 17;
// No MRT record of a table or an update comes near this; a text file's first
// bytes read as a header give far more.
constexpr std::uint32_t kLargestPlausibleRecord = 16U << 20;

std::uint32_t BigEndian(const unsigned char *bytes, int count) {
    std::uint32_t value = 0;
    for (int i = 0; i < count; ++i) value = (value << 8) | bytes[i];
    return value;
}

bool AllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::vector<std::string_view> Split(std::string_view line, std::string_view separators) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    while (start <= line.size()) {
        const std::size_t end = line.find_first_of(separators, start);
        const std::size_t stop = end == std::string_view::npos ? line.size() : end;
        if (stop > start) fields.push_back(line.substr(start, stop - start));
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return fields;
}

// A version line: "2|apnic|20261211|..." or "2.3|apnic|...".
void ReadRirVersion(std::string_view line, SourceDescription &description) {
    std::vector<std::string_view> fields;
    std::size_t start = 0;
    for (std::size_t bar = line.find('|'); fields.size() < 3; bar = line.find('|', start)) {
        fields.push_back(line.substr(start, bar == std::string_view::npos ? std::string_view::npos : bar - start));
        if (bar == std::string_view::npos) break;
        start = bar + 1;
    }
    if (fields.size() < 3) return;
    const std::string_view version = fields[0];
    const bool versionNumber = !version.empty() && version.find_first_not_of("0123456789.") == std::string_view::npos;
    if (!versionNumber || !AllDigits(fields[2])) return;
    description.registry = std::string(fields[1]);
    description.serial = std::string(fields[2]);
}

void DescribeText(std::string_view start, bool whole, SourceDescription &description) {
    while (!start.empty()) {
        std::size_t end = start.find('\n');
        if (end == std::string_view::npos && !whole) {
            // The first line of data goes on past what was read.
            description.kind = SourceKind::Unrecognised;
            return;
        }
        std::string_view line = start.substr(0, end);
        start = end == std::string_view::npos ? std::string_view() : start.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.substr(0, 3) == "\xEF\xBB\xBF") line.remove_prefix(3);
        const auto words = Split(line, " \t");
        if (words.empty() || words.front().front() == '#') continue;
        if (line.find('\0') != std::string_view::npos) {
            description.kind = SourceKind::Unrecognised;
            return;
        }
        if (LooksLikeRirLine(line)) {
            description.kind = SourceKind::RirStatistics;
            ReadRirVersion(line, description);
        } else if (Split(line, "\t").size() == 3 && AllDigits(Split(line, "\t")[1])) {
            description.kind = SourceKind::Pfx2AsTable;
        } else if (words.size() == 2 && words[0].find('/') != std::string_view::npos && AllDigits(words[1])) {
            description.kind = SourceKind::PrefixAsTable;
        } else {
            description.kind = SourceKind::PlainList;
        }
        return;
    }
}

// The kind of data whose first bytes are `start` (`whole` when that is all
// of it): binary MRT, or text.
void DescribeBytes(std::string_view start, bool whole, SourceDescription &description) {
    const auto *raw = reinterpret_cast<const unsigned char *>(start.data());
    if (start.size() >= kMrtHeaderSize) {
        const auto type = static_cast<std::uint16_t>(BigEndian(raw + 4, 2));
        const std::uint32_t length = BigEndian(raw + 8, 4);
        const bool table = type == kTableDump || type == kTableDumpV2;
        const bool updates = type == kBgp4mp || type == kBgp4mpEt;
        if ((table || updates) && length <= kLargestPlausibleRecord) {
            description.kind = table ? SourceKind::MrtTable : SourceKind::MrtUpdates;
            description.mrtTime = BigEndian(raw, 4);
            return;
        }
    }
    DescribeText(start, whole, description);
}

} // namespace

SourceDescription DescribeSource(const std::string &path) {
    SourceDescription description;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        description.error = std::strerror(errno);
        return description;
    }
    std::string bytes(kLookedAt, '\0');
    std::size_t got = 0;
    int readError = 0;
    while (got < bytes.size()) {
        const ssize_t n = ::read(fd, bytes.data() + got, bytes.size() - got);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // A FIFO or a device with nothing to read yet is named, not waited for.
            if (errno != EAGAIN) readError = errno;
            break;
        }
        if (n == 0) break;
        got += static_cast<std::size_t>(n);
    }
    const bool whole = got < bytes.size();
    struct stat status {};
    const bool regular = ::fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
    ::close(fd);
    if (readError != 0) {
        description.error = std::strerror(readError);
        return description;
    }
    bytes.resize(got);
    description.readable = true;

    const auto *raw = reinterpret_cast<const unsigned char *>(bytes.data());
    const char *compression = got >= 2 && raw[0] == 0x1f && raw[1] == 0x8b           ? "gzip"
                              : got >= 3 && bytes.compare(0, 3, "BZh") == 0 ? "bzip2"
                                                                            : nullptr;
    if (compression == nullptr) {
        DescribeBytes(bytes, whole, description);
        return description;
    }
    description.kind = SourceKind::Compressed;
    description.compression = compression;
    // What the file holds is what the reader will see: its first bytes once
    // decompressed. A pipe would be used up by looking, so it is not.
    if (!regular) return description;
    try {
        io::ByteSource inner(path);
        const std::string_view start = inner.Peek(kLookedAt);
        description.kind = SourceKind::Empty;
        DescribeBytes(start, start.size() < kLookedAt, description);
    } catch (const io::ReadError &error) {
        description.readable = false;
        description.error = error.Reason();
    }
    return description;
}


} // namespace quendrel::prefixes
