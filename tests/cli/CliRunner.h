#pragma once

#include <optional>
#include <string>
#include <sys/resource.h>
#include <vector>

// Runs programs the way a shell would and captures what they leave behind.
namespace quendrel::cli_test {

struct ProgramRun {
    int status = -1; // the exit status, or 128 + the signal that ended it
    std::string out; // standard output, byte for byte (empty when redirected)
    std::string err; // standard error
};

struct RunSettings {
    std::string stdoutPath;              // when set, standard output goes to this file instead
    std::optional<rlim_t> fileSizeLimit; // RLIMIT_FSIZE in bytes for the program
    std::optional<rlim_t> memoryLimit;   // RLIMIT_AS in bytes for the program
    std::string stdinPath;               // when set, standard input comes from this file
};

ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const RunSettings &settings = {});

// The quendrel-cli under test, its path given to the test program.
void SetCliPath(std::string path);
const std::string &CliPath();
ProgramRun RunCli(const std::vector<std::string> &arguments, const RunSettings &settings = {});

} // namespace quendrel::cli_test
