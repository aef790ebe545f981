#include "OutputFile.h"

#include "io/AtomicFile.h"
#include "ConsoleOutput.h"
#include "ExitStatus.h"

namespace quendrel::cli {

int WriteOutputFile(const std::string &path, std::string_view bytes) {
    if (path == kStandardOutputName) return WriteStandardOutput(bytes) ? kExitSuccess : kExitFailure;
    const auto outcome = WriteFileAtomically(path, bytes);
    if (outcome.ok) return kExitSuccess;
    ReportError("cannot write '" + path + "': " + outcome.reason);
    return kExitFailure;
}

} // namespace quendrel::cli
