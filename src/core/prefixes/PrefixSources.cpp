#include "prefixes/PrefixSources.h"

#include "io/InputLines.h"
#include "prefixes/PlainList.h"
#include "bgp/MrtTable.h"
#include "bgp/TextTables.h"

#include <optional>

using namespace quendrel::addresses;
using namespace quendrel::io;

namespace quendrel::prefixes {

namespace {

std::string InQuotes(std::string_view name) { return "'" + FileNameForMessage(name) + "'"; }

std::string NameForMessages(const std::string &name) { return SourceDisplayName(name, InQuotes); }

bgp::AnnouncementPool &RequireOrigins(const std::string &name, bgp::AnnouncementPool *tables) {
    if (tables == nullptr || tables->ChosenOrigins().empty()) {
        throw IncompleteRequest(NameForMessages(name) + " holds a BGP routing table; choose the origin ASes with --origin-as",
                                NameForMessages(name), "--origin-as");
    }
    return *tables;
}

// Opened, with the first bytes of its data at hand to tell the format by.
std::unique_ptr<io::ByteSource> Open(const std::string &name, BuildProgress *progress, std::string_view &head) {
    auto bytes = std::make_unique<io::ByteSource>(name, progress);
    head = bytes->Peek(16);
    return bytes;
}

} // namespace

SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               BuildProgress *progress, bgp::AnnouncementPool *tables) {
    SourceSummary summary;
    summary.name = name;
    std::string_view head;
    auto bytes = Open(name, progress, head);
    if (bgp::LooksLikeMrt(head)) {
        summary.table = bgp::ReadMrtTable(*bytes, RequireOrigins(name, tables));
        return summary;
    }
    const io::Compression compression = bytes->Kind();
    LineSource source(std::move(bytes));
    std::optional<RirStatisticsReader> rir;
    std::optional<bgp::TextTableReader> table;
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
                                                    " holds RIR statistics; choose the countries with --country",
                                                NameForMessages(name), "--country");
                    }
                    rir.emplace(selection, set);
                } else if (bgp::LooksLikePfx2asLine(entry) || bgp::LooksLikePrefixAsnLine(entry)) {
                    bgp::AnnouncementPool &pool = RequireOrigins(name, tables);
                    const bool pfx2as = bgp::LooksLikePfx2asLine(entry);
                    table.emplace(pfx2as ? bgp::TextTableKind::Pfx2as : bgp::TextTableKind::PrefixAsn, pool);
                    summary.table.emplace();
                    summary.table->format = pfx2as ? "CAIDA pfx2as table" : "prefix-to-AS table";
                    summary.table->compression = compression;
                    pool.BeginSource();
                }
            }
            if (rir) {
                // The registries end every line; a last line without its
                // line end is where a download stopped.
                if (!source.LineEnded()) {
                    throw BadLine("the file ends inside this line, before its line end: the download was cut short");
                }
                rir->AddLine(line);
            } else if (table) {
                table->AddLine(line);
            } else {
                AddPlainEntry(line, selection.families, set);
            }
        } catch (const BadLine &problem) {
            source.Fail(problem.what());
        }
    }
    if (table) {
        summary.table->entries = table->Entries();
        summary.table->prefixes = tables->EndSource();
    }
    if (rir) {
        if (const auto problem = rir->CountProblem()) {
            throw BadInput(source.DisplayName() + ": " + *problem, {source.DisplayName(), 0, 0, 0}, *problem);
        }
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
