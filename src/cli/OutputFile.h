#pragma once

#include "io/AtomicFile.h"

#include <string>
#include <string_view>

namespace quendrel::cli {

// The name that stands for standard output in `-o`, as with cat.
inline constexpr std::string_view kStandardOutputName = "-";

// Where a subcommand's `-o PATH` sends its text, piece by piece, so that a
// file costs no more memory than standard output: standard output for "-",
// otherwise PATH as the core writer treats it (a file replaced whole at
// Commit and never left half-written, a link followed, a device or FIFO
// written in place). A file given up before Commit keeps its old content.
// The first failure is reported once on standard error, "quendrel-cli:
// cannot write 'PATH': REASON", and makes that call and every later one
// return false.
class OutputFile {
public:
    explicit OutputFile(std::string path);

    bool Open();
    bool Append(std::string_view piece);
    bool Commit();

private:
    bool Check(const WriteOutcome &outcome);

    std::string path_;
    bool toStandardOutput_;
    bool failed_ = false;
    AtomicFileWriter writer_;
};

// The whole of `bytes` through an OutputFile; returns the exit status.
int WriteOutputFile(const std::string &path, std::string_view bytes);

} // namespace quendrel::cli
