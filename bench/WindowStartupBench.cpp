// Start-up to the first shown frame, and peak memory, of the Quendrel window
// against a bare Qt window of the same size: both programs started the same
// way, in turn, many times; the medians and their ratios are printed as a
// table.
//
// Usage: window_startup_bench <quendrel_window> <bare_window> [runs]

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <iostream>
#include <spawn.h>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char **environ;

namespace {

constexpr double kStartupTarget = 2.0;
constexpr double kMemoryTarget = 1.4;

struct Sample {
    double startupMs = 0;
    double peakMiB = 0;
};

long long MonotonicNs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000000000LL + now.tv_nsec;
}

// Starts the program, reads the moment of its first frame from its standard
// output, and takes its peak resident size from the kernel when it ends.
bool Measure(const std::string &program, Sample &sample) {
    int output[2];
    if (::pipe(output) != 0) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, output[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, output[0]);
    std::string name = program;
    char *argv[] = {name.data(), nullptr};

    const long long started = MonotonicNs();
    pid_t child = 0;
    const int error = posix_spawn(&child, program.c_str(), &actions, nullptr, argv, environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(output[1]);
    if (error != 0) {
        ::close(output[0]);
        std::fprintf(stderr, "cannot start %s\n", program.c_str());
        return false;
    }

    std::string text;
    char buffer[256];
    for (ssize_t got; (got = ::read(output[0], buffer, sizeof buffer)) != 0;) {
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) break;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    ::close(output[0]);

    int status = 0;
    rusage usage{};
    while (::wait4(child, &status, 0, &usage) < 0 && errno == EINTR) {
    }
    long long frame = 0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || std::sscanf(text.c_str(), "first-frame %lld", &frame) != 1) {
        std::fprintf(stderr, "%s did not report its first frame (status %d): %s\n", program.c_str(), status,
                     text.c_str());
        return false;
    }
    sample.startupMs = static_cast<double>(frame - started) / 1e6;
    sample.peakMiB = static_cast<double>(usage.ru_maxrss) / 1024.0; // ru_maxrss is in KiB
    return true;
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

void PrintRow(const char *label, double quendrel, double bare, const char *unit, double target) {
    const double ratio = quendrel / bare;
    std::printf("| %s | %.1f %s | %.1f %s | %.2f× | ≤ %.1f×: %s |\n", label, quendrel, unit, bare, unit, ratio, target,
                ratio <= target ? "met" : "MISSED");
}

} // namespace

int main(int argc, char **argv) {
    if (argc < 3 || argc > 4) {
        std::fprintf(stderr, "usage: %s <quendrel_window> <bare_window> [runs]\n", argv[0]);
        return 2;
    }
    const std::string quendrel = argv[1], bare = argv[2];
    const int runs = argc == 4 ? std::atoi(argv[3]) : 30;
    if (runs < 1) return 2;

    // One start of each first, unmeasured, so both find the font and
    // library caches warm.
    Sample ignored;
    if (!Measure(quendrel, ignored) || !Measure(bare, ignored)) return 1;

    std::vector<double> quendrelMs, bareMs, quendrelMiB, bareMiB;
    for (int run = 0; run < runs; ++run) {
        // In turn, the order swapped every run, so that neither always
        // follows the other.
        Sample q, b;
        const bool ok = run % 2 ? Measure(quendrel, q) && Measure(bare, b) : Measure(bare, b) && Measure(quendrel, q);
        if (!ok) return 1;
        quendrelMs.push_back(q.startupMs);
        bareMs.push_back(b.startupMs);
        quendrelMiB.push_back(q.peakMiB);
        bareMiB.push_back(b.peakMiB);
    }

    std::printf("\n| window, median of %d starts | Quendrel | bare Qt window | ratio | target |\n"
                "|---|---:|---:|---:|---|\n",
                runs);
    PrintRow("start to first shown frame", Median(quendrelMs), Median(bareMs), "ms", kStartupTarget);
    PrintRow("peak resident memory", Median(quendrelMiB), Median(bareMiB), "MiB", kMemoryTarget);
    return 0;
}
