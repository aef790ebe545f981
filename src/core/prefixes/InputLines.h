#pragma once

#include "BuildProgress.h"
#include "io/ByteSource.h"

#include <cstddef>
#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>

// Reading prefix data line by line, in large blocks, with bounded memory.
namespace quendrel::prefixes {

// Input that cannot be used, with where it is: "list.txt:12: '1.2.3.4/24' has
// host bits set", or "cannot read 'list.txt': No such file or directory".
class PrefixInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What is wrong with one line; the reader adds the source and line number.
class BadLine : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// No line of prefix data comes near this; a longer one is a binary file or a
// wrong file, refused before it can take memory.
inline constexpr std::size_t kMaxLineLength = 4096;

// The lines of a file, or of standard input for "-", without their LF or
// CR LF, decompressed first when the file is gzip or bzip2 data. Refuses a
// line with a NUL byte and one longer than kMaxLineLength.
class LineSource {
public:
    // `progress`, when given, counts the bytes read and stops the reading
    // with BuildCancelled once it is cancelled.
    explicit LineSource(std::string name, BuildProgress *progress = nullptr);
    // The lines of bytes already opened (and perhaps peeked at).
    explicit LineSource(std::unique_ptr<io::ByteSource> bytes);
    ~LineSource();
    LineSource(const LineSource &) = delete;
    LineSource &operator=(const LineSource &) = delete;

    // The next line, or false at the end. The view lasts until the next call.
    bool Next(std::string_view &line);
    std::size_t LineNumber() const noexcept { return lineNumber_; }
    // The name as the user gave it, for messages ("-" is "standard input").
    const std::string &DisplayName() const noexcept { return displayName_; }
    // Raises PrefixInputError for the current line.
    [[noreturn]] void Fail(std::string_view problem) const;

private:
    bool Fill();
    [[noreturn]] void FailLongLine() const;

    std::string displayName_;
    std::unique_ptr<io::ByteSource> bytes_;
    bool atEnd_ = false;
    std::unique_ptr<char[]> buffer_; // not cleared: pages are touched only as reads fill them
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t lineNumber_ = 0;
};

// `text` in single quotes for a message: bytes that are not printable ASCII
// as \xHH, and a long text cut short, so that a binary file's line cannot
// garble the terminal.
std::string QuotedForMessage(std::string_view text);

// The text between blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text) noexcept;

} // namespace quendrel::prefixes
