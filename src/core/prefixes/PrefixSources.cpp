#include "prefixes/PrefixSources.h"

#include "io/InputLines.h"
#include "prefixes/InputFormat.h"
#include "prefixes/PlainList.h"
#include "bgp/MrtTable.h"
#include "bgp/TextTables.h"

#include <algorithm>
#include <memory>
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

// Opened, with the first bytes of its data (decompressed) at hand to tell
// the format by.
struct OpenedSource {
    std::unique_ptr<io::ByteSource> bytes;
    InputFormat format = InputFormat::Empty;
    bool binary = false;
};

OpenedSource Open(const std::string &name, BuildProgress *progress) {
    OpenedSource opened;
    opened.bytes = std::make_unique<io::ByteSource>(name, progress);
    const std::string_view head = opened.bytes->Peek(kRecognisedBytes);
    opened.format = RecogniseFormat(head, head.size() < kRecognisedBytes);
    opened.binary = IsBinaryHead(head);
    return opened;
}

// A line reader finds the text's faults (CR line ends...) before the want
// of data is named.
[[noreturn]] void RefuseNoData(const std::string &displayName, Compression compression) {
    throw BadInput::InSource({RefusalReason::NoData, {}, {std::string(compression != Compression::None ? CompressionName(compression) : "")}},
                   displayName, std::string("holds no data") + (compression != Compression::None ? " once decompressed" : "") +
                   " (an empty file, or only comments and blank lines: a download that failed?); every source must "
                   "hold addresses or a table");
}

// What cannot be read as text, refused before a line of it is judged.
void RefuseBinary(const OpenedSource &opened, std::string_view expected) {
    if (opened.format == InputFormat::Compressed) {
        throw BadInput::InSource({RefusalReason::CompressedInsideCompressed, {}, {std::string(CompressionName(opened.bytes->Kind()))}},
                       opened.bytes->DisplayName(), "holds compressed data inside its " +
                       std::string(CompressionName(opened.bytes->Kind())) + " data; decompress it first");
    }
    if (opened.format == InputFormat::Unrecognised && opened.binary) {
        throw BadInput::InSource({RefusalReason::UnknownBinaryData},
                       opened.bytes->DisplayName(), "is binary data of no known format (neither MRT, gzip nor "
                       "bzip2): a damaged file, or not " + std::string(expected));
    }
}

// Merges the set once it has doubled since it last was, so that memory
// follows the distinct blocks, not the lines: a list of the same prefix a
// billion times takes the memory of one.
class MergedAsRead {
public:
    explicit MergedAsRead(AddressSet &set) : set_(set) {}
    void Check() {
        if (set_.ipv4.size() + set_.ipv6.size() < limit_) return;
        Normalize(set_);
        limit_ = std::max(kLeast, 2 * (set_.ipv4.size() + set_.ipv6.size()));
    }

private:
    static constexpr std::size_t kLeast = std::size_t{1} << 16;
    AddressSet &set_;
    std::size_t limit_ = kLeast;
};

} // namespace

SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               BuildProgress *progress, bgp::AnnouncementPool *tables) {
    SourceSummary summary;
    summary.name = name;
    OpenedSource opened = Open(name, progress);
    if (opened.format == InputFormat::MrtTable || opened.format == InputFormat::MrtUpdates) {
        summary.format = InputFormat::MrtTable;
        summary.table = bgp::ReadMrtTable(*opened.bytes, RequireOrigins(name, tables));
        return summary;
    }
    RefuseBinary(opened, "a list of prefixes, RIR statistics or a BGP table");
    const io::Compression compression = opened.bytes->Kind();
    LineSource source(std::move(opened.bytes));
    std::optional<RirStatisticsReader> rir;
    std::optional<bgp::TextTableReader> table;
    MergedAsRead merged(set);
    InputFormat format = InputFormat::Empty;
    std::string_view line;
    while (source.Next(line)) {
        try {
            if (format == InputFormat::Empty) {
                if (!IsDataLine(line)) continue;
                format = RecogniseDataLine(line);
                if (format == InputFormat::RirStatistics) {
                    if (selection.countries.empty()) {
                        throw IncompleteRequest(NameForMessages(name) +
                                                    " holds RIR statistics; choose the countries with --country",
                                                NameForMessages(name), "--country");
                    }
                    rir.emplace(selection, set);
                } else if (format == InputFormat::Pfx2AsTable || format == InputFormat::PrefixAsTable) {
                    bgp::AnnouncementPool &pool = RequireOrigins(name, tables);
                    const bool pfx2as = format == InputFormat::Pfx2AsTable;
                    table.emplace(pfx2as ? bgp::TextTableKind::Pfx2as : bgp::TextTableKind::PrefixAsn, pool);
                    summary.table.emplace();
                    summary.table->format = pfx2as ? "CAIDA pfx2as table" : "prefix-to-AS table";
                    summary.table->compression = compression;
                    pool.BeginSource();
                }
            }
            if (rir) {
                rir->AddLine(line);
                merged.Check();
            } else if (table) {
                table->AddLine(line);
            } else {
                AddPlainEntry(line, selection.families, set);
                merged.Check();
            }
        } catch (const BadLine &problem) {
            source.Fail(problem.what(), problem.Cause());
        }
    }
    if (format == InputFormat::Empty) RefuseNoData(source.DisplayName(), compression);
    summary.format = format;
    if (table) {
        summary.table->entries = table->Entries();
        summary.table->prefixes = tables->EndSource();
    }
    if (rir) {
        if (const auto problem = rir->CountProblem()) {
            throw BadInput(rir->CountProblemCause(), source.DisplayName() + ": " + *problem,
                           {source.DisplayName(), 0, 0, 0}, *problem);
        }
        summary.rir = true;
        summary.header = rir->Header();
        summary.recordsTaken = rir->RecordsTaken();
    }
    return summary;
}

InputFormat CheckWholeSource(const std::string &name, BuildProgress *progress) {
    // Any country and origin will do: what is taken is thrown away.
    const RirSelection selection{{"ZZ"}, {"allocated", "assigned"}, {true, true}};
    bgp::AnnouncementPool pool({0});
    AddressSet set;
    return ReadPrefixSource(name, selection, set, progress, &pool).format;
}

void ReadPlainList(const std::string &name, const Families &families, AddressSet &set, BuildProgress *progress) {
    OpenedSource opened = Open(name, progress);
    if (opened.format == InputFormat::MrtTable || opened.format == InputFormat::MrtUpdates) {
        throw BadInput::InSource({opened.format == InputFormat::MrtUpdates ? RefusalReason::MrtUpdatesWhereListExpected
                                                                 : RefusalReason::MrtTableWhereListExpected},
                       opened.bytes->DisplayName(), "holds " + std::string(FormatName(opened.format)) +
                       ", not a plain list of prefixes, addresses and ranges");
    }
    RefuseBinary(opened, "a plain list of prefixes, addresses and ranges");
    const io::Compression compression = opened.bytes->Kind();
    LineSource source(std::move(opened.bytes));
    MergedAsRead merged(set);
    bool data = false;
    std::string_view line;
    while (source.Next(line)) {
        try {
            data = IsDataLine(line) || data;
            AddPlainEntry(line, families, set);
            merged.Check();
        } catch (const BadLine &problem) {
            source.Fail(problem.what(), problem.Cause());
        }
    }
    if (!data) RefuseNoData(source.DisplayName(), compression);
}

} // namespace quendrel::prefixes
