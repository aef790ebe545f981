#include "ConsoleOutput.h"

#include "ExitStatus.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace quendrel::cli {

bool WriteStandardOutput(std::string_view bytes) {
    errno = 0;
    const bool written = std::fwrite(bytes.data(), 1, bytes.size(), stdout) == bytes.size();
    if (written && std::fflush(stdout) == 0) return true;
    const int error = errno;
    ReportError(std::string("cannot write to standard output: ") +
                (error != 0 ? std::strerror(error) : "unknown error"));
    return false;
}

void WriteErrorLine(std::string_view line) {
    std::string text(line);
    text += '\n';
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fflush(stderr);
}

void ReportError(std::string_view message) { WriteErrorLine(std::string(kCliName) + ": " + std::string(message)); }

void ReportOptionError(std::string_view name, std::string_view message) {
    ReportError("--" + std::string(name) + ": " + std::string(message));
}

int ReportUsageError(std::string_view message, std::string_view commandPath) {
    ReportError(message);
    WriteErrorLine("Try '" + std::string(commandPath) + " --help' for more information.");
    return kExitUsage;
}

} // namespace quendrel::cli
