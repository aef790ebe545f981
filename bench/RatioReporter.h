#pragma once

#include <benchmark/benchmark.h>

#include <iosfwd>
#include <map>
#include <string>
#include <vector>

namespace quendrel::bench {

// One thing Quendrel does set against its floor, the least the same work can
// cost. Both are benchmarks run in the same process, one right after the other.
struct Comparison {
    std::string section;  // the table it goes in
    std::string label;    // its row
    std::string measured; // benchmark names
    std::string floor;
    double target = 0;    // the highest acceptable ratio; 0 for none
    bool perByte = false; // show time per byte of the line (the "bytes" counter)
};

// Prints Google Benchmark's usual lines and keeps each benchmark's median, so
// that the comparisons can be printed as tables of ratios at the end.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    // Plain text: the output goes into files and documents.
    RatioReporter() : ConsoleReporter(OO_Tabular) {}
    void ReportRuns(const std::vector<Run> &runs) override;
    // Markdown tables, one per section, in the order of `comparisons`.
    void PrintTables(std::ostream &out, const std::vector<Comparison> &comparisons) const;

private:
    struct Median {
        double seconds = 0; // real time per iteration
        double bytes = 0;
    };
    std::map<std::string, Median> medians_;
};

} // namespace quendrel::bench
