#pragma once

#include "reading/BuildProgress.h"
#include "text/FileNameText.h"
#include "text/Refusals.h"
#include "reading/ByteSource.h"

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

// Reading prefix data line by line, in large blocks, with bounded memory.
namespace quendrel::io {

// The source name that stands for standard input, as with cat.
inline constexpr std::string_view kStandardInputName = "-";

inline bool IsStandardInput(std::string_view name) noexcept { return name == kStandardInputName; }

// How messages and script headers name a source: "standard input" for "-",
// a fetched file as what it holds ("ris:rrc00 (URL, fetched 2026-12-14
// 01:02 UTC)", see FetchedFiles), otherwise `name` as `quote` writes it (in
// quotes, as a RouterOS string, ...), or without `quote` as
// FileNameForMessage shows it.
std::string SourceDisplayName(const std::string &name, std::string (*quote)(std::string_view) = nullptr);

// No line of prefix data comes near this; a longer one is a binary file or a
// wrong file, refused before it can take memory.
inline constexpr std::size_t kMaxLineLength = 4096;

// The lines of a file, or of standard input for "-", without their LF or
// CR LF, decompressed first when the file is gzip or bzip2 data, and without
// the UTF-8 byte-order mark some editors put first. Refuses a line with a NUL
// byte, one longer than kMaxLineLength, a last line without its line end
// (a cut file), and one with any other CR in it:
// CR-only line ends would make the whole file one line, and CR CR LF ones
// leave a CR in the last field of every line.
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
    // Gives the line Next last gave once more, under the same number, with
    // the next call: a source whose format is told by its first line of
    // data is handed on with that line still to read. Only once after Next
    // gave a line.
    void Unread() noexcept;
    std::size_t LineNumber() const noexcept { return lineNumber_; }
    // The name for messages: as the user gave it, through
    // FileNameForMessage ("-" is "standard input").
    const std::string &DisplayName() const noexcept { return displayName_; }
    // Raises BadInput for the current line.
    [[noreturn]] void Fail(std::string_view problem, RefusalCause cause = {}) const;

private:
    bool Fill();
    [[noreturn]] void FailLongLine(std::string_view seen) const;
    [[noreturn]] void FailLoneCr() const;

    std::string displayName_;
    std::unique_ptr<io::ByteSource> bytes_;
    bool atEnd_ = false;
    std::unique_ptr<char[]> buffer_; // not cleared: pages are touched only as reads fill them
    std::size_t capacity_ = 0;
    std::size_t begin_ = 0;
    std::size_t end_ = 0;
    std::size_t lineBegin_ = 0; // of the line Next last gave
    std::size_t lineNumber_ = 0;
};

// `text` in single quotes for a message: bytes that are not printable ASCII
// as \xHH, and a long text cut short, so that a binary file's line cannot
// garble the terminal.
std::string QuotedForMessage(std::string_view text);

// The text between blanks (spaces and tabs) at either end.
std::string_view TrimBlanks(std::string_view text) noexcept;

// Whether `line` of a text source holds data: not blank, not a comment
// ("#", or ";" for a plain list).
bool IsDataLine(std::string_view line) noexcept;

} // namespace quendrel::io
