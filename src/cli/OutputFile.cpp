#include "OutputFile.h"

#include "ConsoleOutput.h"
#include "ExitStatus.h"

#include <utility>

namespace quendrel::cli {

OutputFile::OutputFile(std::string path)
    : path_(std::move(path)), toStandardOutput_(path_ == kStandardOutputName) {}

bool OutputFile::Check(const WriteOutcome &outcome) {
    if (outcome.ok) return true;
    ReportError("cannot write '" + path_ + "': " + outcome.reason);
    failed_ = true;
    return false;
}

bool OutputFile::Open() {
    if (failed_) return false;
    return toStandardOutput_ || Check(writer_.Open(path_));
}

bool OutputFile::Append(std::string_view piece) {
    if (failed_) return false;
    if (!toStandardOutput_) return Check(writer_.Append(piece));
    // Reports its own failure.
    failed_ = !WriteStandardOutput(piece);
    return !failed_;
}

// Standard output has had each piece flushed as it came.
bool OutputFile::Commit() {
    if (failed_) return false;
    return toStandardOutput_ || Check(writer_.Commit());
}

int WriteOutputFile(const std::string &path, std::string_view bytes) {
    OutputFile output(path);
    return output.Open() && output.Append(bytes) && output.Commit() ? kExitSuccess : kExitFailure;
}

} // namespace quendrel::cli
