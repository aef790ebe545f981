#include "prefixes/InputLines.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quendrel::prefixes {

namespace {

constexpr std::size_t kReadSize = 1 << 18;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

// The length of the UTF-8 sequence at the start of `text` when it is valid
// and not a C1 control (U+0080..U+009F), else 0.
std::size_t PrintableUtf8Length(std::string_view text) noexcept {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(0);
    std::size_t length = 0;
    char32_t code = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        code = lead & 0x1F;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        code = lead & 0x0F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        code = lead & 0x07;
    } else {
        return 0;
    }
    if (text.size() < length) return 0;
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = code << 6 | (byte(i) & 0x3F);
    }
    const char32_t smallest[] = {0, 0, 0x80, 0x800, 0x10000};
    const bool valid = code >= smallest[length] && code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF);
    return valid && code > 0x9F ? length : 0;
}

} // namespace

std::string SourceDisplayName(const std::string &name, std::string (*quote)(std::string_view)) {
    if (IsStandardInput(name)) return "standard input";
    return quote != nullptr ? quote(name) : FileNameForMessage(name);
}

LineSource::LineSource(std::string name, BuildProgress *progress)
    : displayName_(SourceDisplayName(name)), progress_(progress) {
    std::size_t readSize = kReadSize;
    if (IsStandardInput(name)) {
        fd_ = STDIN_FILENO;
    } else {
        do {
            fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
        } while (fd_ < 0 && errno == EINTR);
        if (fd_ < 0) throw BadInput("cannot read '" + displayName_ + "': " + std::strerror(errno));
        ownsFd_ = true;
        // A small file, such as a list of one's own networks, needs no
        // buffer larger than itself; one that grows meanwhile is read in
        // more rounds.
        struct stat status {};
        if (::fstat(fd_, &status) == 0 && S_ISREG(status.st_mode) && status.st_size >= 0 &&
            static_cast<std::uint64_t>(status.st_size) < kReadSize) {
            readSize = static_cast<std::size_t>(status.st_size) + 1;
        }
    }
    capacity_ = readSize + kMaxLineLength + 2;
    try {
        buffer_.reset(new char[capacity_]);
    } catch (...) {
        if (ownsFd_) ::close(fd_);
        throw;
    }
}

LineSource::~LineSource() {
    if (ownsFd_) ::close(fd_);
}

void LineSource::Fail(std::string_view problem) const {
    throw BadInput(displayName_ + ":" + std::to_string(lineNumber_) + ": " + std::string(problem));
}

// Moves the unread rest to the front and reads more after it; false at the end.
bool LineSource::Fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    for (;;) {
        if (progress_ != nullptr && progress_->cancelled.load(std::memory_order_relaxed)) throw BuildCancelled();
        const ssize_t got = ::read(fd_, buffer_.get() + end_, capacity_ - end_);
        if (got > 0) {
            end_ += static_cast<std::size_t>(got);
            if (progress_ != nullptr) progress_->bytesRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
            return true;
        }
        if (got == 0) {
            atEnd_ = true;
            return false;
        }
        if (errno != EINTR) {
            throw BadInput("cannot read '" + displayName_ + "': " + std::strerror(errno));
        }
    }
}

bool LineSource::Next(std::string_view &line) {
    std::size_t scanned = 0; // bytes after begin_ known to hold no line end
    for (;;) {
        const char *data = buffer_.get();
        const auto *newline =
            static_cast<const char *>(std::memchr(data + begin_ + scanned, '\n', end_ - begin_ - scanned));
        std::size_t lineEnd = 0;
        std::size_t nextBegin = 0;
        if (newline != nullptr) {
            lineEnd = static_cast<std::size_t>(newline - data);
            nextBegin = lineEnd + 1;
        } else {
            scanned = end_ - begin_;
            const bool tooLong = scanned > kMaxLineLength + 1;
            if (!tooLong && Fill()) continue;
            ++lineNumber_;
            if (tooLong) FailLongLine(std::string_view(buffer_.get() + begin_, scanned));
            --lineNumber_;
            if (scanned == 0) return false;
            lineEnd = nextBegin = end_; // a last line without a line end
        }
        ++lineNumber_;
        lineEnded_ = newline != nullptr;
        std::size_t length = lineEnd - begin_;
        if (length > 0 && data[begin_ + length - 1] == '\r') --length;
        line = std::string_view(data + begin_, length);
        begin_ = nextBegin;
        if (line.size() > kMaxLineLength) FailLongLine(line);
        if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        if (std::memchr(line.data(), '\0', line.size()) != nullptr) Fail("a NUL byte; this is not a text file");
        if (const auto cr = line.find('\r'); cr != std::string_view::npos) {
            if (cr + 1 < line.size()) FailLoneCr();
            Fail("the line ends in CR CR LF, its line end converted twice; save the file with LF or CR LF line ends");
        }
        return true;
    }
}

void LineSource::FailLoneCr() const {
    Fail("a CR inside the line: lines that end in CR alone (old Mac line ends) cannot be read; save the file with "
         "LF or CR LF line ends");
}

void LineSource::FailLongLine(std::string_view seen) const {
    if (seen.find('\r') != std::string_view::npos) FailLoneCr();
    Fail("the line is longer than " + std::to_string(kMaxLineLength) + " bytes; this is not a list of prefixes");
}

std::string QuotedForMessage(std::string_view text) {
    constexpr std::size_t kShown = 64;
    constexpr char kHex[] = "0123456789abcdef";
    std::string quoted = "'";
    for (const char c : text.substr(0, kShown)) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte >= 0x7F) {
            quoted += "\\x";
            quoted += kHex[byte >> 4];
            quoted += kHex[byte & 0x0F];
        } else {
            quoted += c;
        }
    }
    if (text.size() > kShown) quoted += "...";
    return quoted + "'";
}

std::string FileNameForMessage(std::string_view name) {
    constexpr char kHex[] = "0123456789abcdef";
    std::string shown;
    shown.reserve(name.size());
    while (!name.empty()) {
        const auto byte = static_cast<unsigned char>(name.front());
        std::size_t length = byte >= 0x20 && byte < 0x7F ? 1 : 0;
        if (byte >= 0x80) length = PrintableUtf8Length(name);
        if (length > 0) {
            shown.append(name.substr(0, length));
        } else {
            length = 1;
            shown += "\\x";
            shown += kHex[byte >> 4];
            shown += kHex[byte & 0x0F];
        }
        name.remove_prefix(length);
    }
    return shown;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

} // namespace quendrel::prefixes
