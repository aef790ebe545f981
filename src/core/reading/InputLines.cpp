#include "reading/InputLines.h"

#include "reading/FetchedFiles.h"
#include "text/FileNameText.h"

#include <cstring>
#include <utility>

namespace quendrel::io {

namespace {

constexpr std::size_t kReadSize = 1 << 18;
constexpr std::string_view kByteOrderMark = "\xEF\xBB\xBF";

} // namespace

std::string SourceDisplayName(const std::string &name, std::string (*quote)(std::string_view)) {
    if (IsStandardInput(name)) return "standard input";
    const auto shown = [quote](std::string_view text) { return quote != nullptr ? quote(text) : FileNameForMessage(text); };
    if (const auto fetched = FetchedFileOf(name)) {
        const std::string when = "fetched " + UtcMinute(fetched->fetched);
        if (fetched->source.empty()) return shown(fetched->url) + " (" + when + ")";
        return shown(fetched->source) + " (" + shown(fetched->url) + ", " + when + ")";
    }
    return shown(name);
}

LineSource::LineSource(std::string name, BuildProgress *progress)
    : displayName_(SourceDisplayName(name)),
      buffer_(new char[kReadSize + kMaxLineLength + 2]), capacity_(kReadSize + kMaxLineLength + 2) {
    // A ReadError goes on as it is: a BadInput that tells its place and reason.
    bytes_ = std::make_unique<io::ByteSource>(name, progress);
}

LineSource::LineSource(std::unique_ptr<io::ByteSource> bytes)
    : displayName_(bytes->DisplayName()), bytes_(std::move(bytes)),
      buffer_(new char[kReadSize + kMaxLineLength + 2]), capacity_(kReadSize + kMaxLineLength + 2) {}

LineSource::~LineSource() = default;

void LineSource::Fail(std::string_view problem, RefusalCause cause) const {
    // A compressed stream is checked to its end first: when its check fails,
    // the line is only what the damage made of it.
    try {
        bytes_->CheckRestOfStream();
    } catch (const ReadError &damage) {
        throw ReadError(displayName_,
                        damage.Reason() + "; found on checking it to its end when line " + std::to_string(lineNumber_) +
                            " did not read",
                        displayName_, damage.Cause());
    }
    throw BadInput(std::move(cause), displayName_ + ":" + std::to_string(lineNumber_) + ": " + std::string(problem),
                   {displayName_, lineNumber_, 0, 0}, std::string(problem));
}

// Moves the unread rest to the front and reads more after it; false at the end.
bool LineSource::Fill() {
    if (atEnd_) return false;
    if (begin_ > 0) {
        std::memmove(buffer_.get(), buffer_.get() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
    }
    const std::size_t got = bytes_->Read(buffer_.get() + end_, capacity_ - end_);
    if (got == 0) {
        atEnd_ = true;
        return false;
    }
    end_ += got;
    return true;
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
        std::size_t length = lineEnd - begin_;
        if (length > 0 && data[begin_ + length - 1] == '\r') --length;
        line = std::string_view(data + begin_, length);
        lineBegin_ = begin_;
        begin_ = nextBegin;
        if (line.size() > kMaxLineLength) FailLongLine(line);
        if (lineNumber_ == 1 && line.starts_with(kByteOrderMark)) line.remove_prefix(kByteOrderMark.size());
        if (std::memchr(line.data(), '\0', line.size()) != nullptr) Fail("a NUL byte; this is not a text file", {RefusalReason::NulByte});
        if (const auto cr = line.find('\r'); cr != std::string_view::npos) {
            if (cr + 1 < line.size()) FailLoneCr();
            Fail("the line ends in CR CR LF, its line end converted twice; save the file with LF or CR LF line ends",
                 {RefusalReason::CrCrLf});
        }
        // Every text format ends its lines; a last line without its line end
        // is where a download or a copy stopped, and what it would read as
        // ("192.0.2.4" of "192.0.2.45") is wrong.
        if (newline == nullptr) {
            Fail("the data ends inside this line, before its line end: the file may be cut short (a download that "
                 "did not finish?); a file written by hand needs a line end after its last line (Enter, then save)",
                 {RefusalReason::CutLastLine});
        }
        return true;
    }
}

void LineSource::Unread() noexcept {
    begin_ = lineBegin_;
    --lineNumber_;
}

void LineSource::FailLoneCr() const {
    Fail("a CR inside the line: lines that end in CR alone (old Mac line ends) cannot be read; save the file with "
         "LF or CR LF line ends",
         {RefusalReason::LoneCr});
}

void LineSource::FailLongLine(std::string_view seen) const {
    if (seen.find('\r') != std::string_view::npos) FailLoneCr();
    Fail("the line is longer than " + std::to_string(kMaxLineLength) + " bytes; this is not a list of prefixes",
         {RefusalReason::LineTooLong, {}, {std::to_string(kMaxLineLength)}});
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


std::string_view TrimBlanks(std::string_view text) noexcept {
    const auto isBlank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

bool IsDataLine(std::string_view line) noexcept {
    const std::string_view text = TrimBlanks(line);
    return !text.empty() && text.front() != '#' && text.front() != ';';
}

} // namespace quendrel::io
