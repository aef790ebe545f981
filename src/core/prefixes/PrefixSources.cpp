#include "PrefixSources.h"

#include "InputLines.h"
#include "PlainList.h"
#include "bgp/MrtTable.h"
#include "bgp/TextTables.h"

#include <optional>

namespace quendrel::prefixes {

namespace {

std::string NameForMessages(const std::string &name) { return name == "-" ? "standard input" : "'" + name + "'"; }

void RequireOrigins(const std::string &name, const bgp::AnnouncementPool &tables) {
    if (tables.ChosenOrigins().empty()) {
        throw OriginRequired(NameForMessages(name) + " holds a BGP routing table; choose the origin ASes with --origin-as");
    }
}

// Opened, with the first bytes of its data at hand to tell the format by.
std::unique_ptr<io::ByteSource> Open(const std::string &name, BuildProgress *progress, std::string_view &head) {
    try {
        auto bytes = std::make_unique<io::ByteSource>(name, progress);
        head = bytes->Peek(16);
        return bytes;
    } catch (const io::ReadError &problem) {
        throw PrefixInputError(problem.what());
    }
}

} // namespace

SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               bgp::AnnouncementPool &tables, BuildProgress *progress) {
    SourceSummary summary;
    summary.name = name;
    std::string_view head;
    auto bytes = Open(name, progress, head);
    if (bgp::LooksLikeMrt(head)) {
        RequireOrigins(name, tables);
        summary.table = bgp::ReadMrtTable(*bytes, tables);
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
                        throw CountryRequired(NameForMessages(name) +
                                              " holds RIR statistics; choose the countries with --country");
                    }
                    rir.emplace(selection, set);
                } else if (bgp::LooksLikePfx2asLine(entry) || bgp::LooksLikePrefixAsnLine(entry)) {
                    RequireOrigins(name, tables);
                    const bool pfx2as = bgp::LooksLikePfx2asLine(entry);
                    table.emplace(pfx2as ? bgp::TextTableKind::Pfx2as : bgp::TextTableKind::PrefixAsn, tables);
                    summary.table.emplace();
                    summary.table->format = pfx2as ? "CAIDA pfx2as table" : "prefix-to-AS table";
                    summary.table->compression = compression;
                    tables.BeginSource();
                }
            }
            if (rir) {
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
        summary.table->prefixes = tables.EndSource();
    }
    if (rir) {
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
