#include "prefixes/PrefixSources.h"

#include "prefixes/InputLines.h"
#include "prefixes/PlainList.h"

#include <optional>

namespace quendrel::prefixes {

namespace {

std::string InQuotes(std::string_view name) { return "'" + FileNameForMessage(name) + "'"; }

std::string NameForMessages(const std::string &name) { return SourceDisplayName(name, InQuotes); }

} // namespace

SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               BuildProgress *progress) {
    SourceSummary summary;
    summary.name = name;
    LineSource source(name, progress);
    std::optional<RirStatisticsReader> rir;
    bool decided = false;
    std::string_view line;
    while (source.Next(line)) {
        try {
            if (!decided) {
                const std::string_view entry = PlainEntryText(line);
                if (entry.empty()) continue;
                decided = true;
                if (LooksLikeRirLine(entry)) {
                    if (selection.countries.empty()) {
                        throw IncompleteRequest(NameForMessages(name) +
                                              " holds RIR statistics; choose the countries with --country");
                    }
                    rir.emplace(selection, set);
                }
            }
            if (rir) {
                // The registries end every line; a last line without its
                // line end is where a download stopped.
                if (!source.LineEnded()) {
                    throw BadLine("the file ends inside this line, before its line end: the download was cut short");
                }
                rir->AddLine(line);
            } else {
                AddPlainEntry(line, selection.families, set);
            }
        } catch (const BadLine &problem) {
            source.Fail(problem.what());
        }
    }
    if (rir) {
        if (const auto problem = rir->CountProblem()) throw BadInput(source.DisplayName() + ": " + *problem);
        summary.rir = true;
        summary.header = rir->Header();
        summary.recordsTaken = rir->RecordsTaken();
    }
    return summary;
}

void ReadPlainList(const std::string &name, const Families &families, AddressSet &set, BuildProgress *progress) {
    LineSource source(name, progress);
    std::string_view line;
    while (source.Next(line)) {
        try {
            AddPlainEntry(line, families, set);
        } catch (const BadLine &problem) {
            source.Fail(problem.what());
        }
    }
}

} // namespace quendrel::prefixes
