#include "RatioReporter.h"

#include <iomanip>
#include <ostream>
#include <sstream>

namespace quendrel::bench {

namespace {

std::string Time(double seconds, bool perByte, double bytes) {
    std::ostringstream text;
    text << std::fixed;
    if (perByte) {
        text << std::setprecision(3) << seconds * 1e9 / bytes << " ns/B";
    } else if (seconds < 1e-6) {
        text << std::setprecision(1) << seconds * 1e9 << " ns";
    } else if (seconds < 1e-3) {
        text << std::setprecision(1) << seconds * 1e6 << " µs";
    } else {
        text << std::setprecision(2) << seconds * 1e3 << " ms";
    }
    return text.str();
}

} // namespace

void RatioReporter::ReportRuns(const std::vector<Run> &runs) {
    ConsoleReporter::ReportRuns(runs);
    for (const Run &run : runs) {
        if (run.run_type != Run::RT_Aggregate || run.aggregate_name != "median" || run.error_occurred) continue;
        Median median;
        median.seconds = run.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(run.time_unit);
        if (const auto bytes = run.counters.find("bytes"); bytes != run.counters.end()) median.bytes = bytes->second;
        medians_[run.run_name.function_name] = median;
    }
}

void RatioReporter::PrintTables(std::ostream &out, const std::vector<Comparison> &comparisons) const {
    std::string section;
    for (const Comparison &c : comparisons) {
        const auto measured = medians_.find(c.measured), floor = medians_.find(c.floor);
        if (measured == medians_.end() || floor == medians_.end()) continue; // left out by a filter
        if (c.section != section) {
            section = c.section;
            out << "\n| " << section << " | Quendrel | floor | ratio | target |\n|---|---:|---:|---:|---|\n";
        }
        const double ratio = measured->second.seconds / floor->second.seconds;
        out << "| " << c.label << " | " << Time(measured->second.seconds, c.perByte, measured->second.bytes) << " | "
            << Time(floor->second.seconds, c.perByte, floor->second.bytes) << " | " << std::fixed
            << std::setprecision(2) << ratio << "× | ";
        if (c.target > 0) out << "≤ " << c.target << "×: " << (ratio <= c.target ? "met" : "MISSED");
        out << " |\n";
    }
}

} // namespace quendrel::bench
