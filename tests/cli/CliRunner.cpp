#include "CliRunner.h"

#include <cerrno>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <sys/wait.h>
#include <unistd.h>

namespace quendrel::cli_test {

namespace {

std::string g_cliPath;

// A new empty temporary file; its path.
std::string TemporaryFile() {
    char pattern[] = "/tmp/quendrel-cli-test-XXXXXX";
    const int fd = ::mkstemp(pattern);
    if (fd < 0) throw std::runtime_error("cannot create a temporary file");
    ::close(fd);
    return pattern;
}

std::string TakeFile(const std::string &path) {
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    ::unlink(path.c_str());
    return bytes;
}

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void ExecChild(const std::string &program, std::vector<char *> &argv, const char *outPath,
                            const char *errPath, const RunSettings &settings) {
    const int out = ::open(outPath, O_WRONLY | O_TRUNC);
    const int err = ::open(errPath, O_WRONLY | O_TRUNC);
    if (out < 0 || err < 0 || ::dup2(out, STDOUT_FILENO) < 0 || ::dup2(err, STDERR_FILENO) < 0) ::_exit(126);
    if (!settings.stdinPath.empty()) {
        const int in = ::open(settings.stdinPath.c_str(), O_RDONLY);
        if (in < 0 || ::dup2(in, STDIN_FILENO) < 0) ::_exit(126);
    }
    if (settings.memoryLimit) {
        const rlimit limit{*settings.memoryLimit, *settings.memoryLimit};
        if (::setrlimit(RLIMIT_AS, &limit) != 0) ::_exit(126);
    }
    if (settings.fileSizeLimit) {
        const rlimit limit{*settings.fileSizeLimit, *settings.fileSizeLimit};
        if (::setrlimit(RLIMIT_FSIZE, &limit) != 0) ::_exit(126);
    }
    ::execv(program.c_str(), argv.data());
    ::_exit(127);
}

} // namespace

ProgramRun RunProgram(const std::string &program, const std::vector<std::string> &arguments,
                      const RunSettings &settings) {
    std::vector<std::string> words = {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    std::vector<char *> argv;
    for (auto &word : words) argv.push_back(word.data());
    argv.push_back(nullptr);

    const std::string outPath = settings.stdoutPath.empty() ? TemporaryFile() : settings.stdoutPath;
    const std::string errPath = TemporaryFile();
    const pid_t child = ::fork();
    if (child < 0) throw std::runtime_error("cannot fork");
    if (child == 0) ExecChild(program, argv, outPath.c_str(), errPath.c_str(), settings);

    int waitStatus = 0;
    while (::waitpid(child, &waitStatus, 0) < 0) {
        if (errno != EINTR) throw std::runtime_error("cannot wait for the program");
    }
    ProgramRun run;
    run.status = WIFEXITED(waitStatus) ? WEXITSTATUS(waitStatus) : 128 + WTERMSIG(waitStatus);
    if (settings.stdoutPath.empty()) run.out = TakeFile(outPath);
    run.err = TakeFile(errPath);
    return run;
}

void SetCliPath(std::string path) { g_cliPath = std::move(path); }

const std::string &CliPath() { return g_cliPath; }

ProgramRun RunCli(const std::vector<std::string> &arguments, const RunSettings &settings) {
    return RunProgram(g_cliPath, arguments, settings);
}

} // namespace quendrel::cli_test
