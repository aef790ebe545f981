#include "sources/PrefixSources.h"

#include "reading/InputLines.h"
#include "sources/AsDirectory.h"
#include "sources/InputFormat.h"
#include "sources/PlainList.h"

#include <algorithm>
#include <memory>
#include <optional>

using namespace quendrel::addresses;
using namespace quendrel::io;

namespace quendrel::prefixes {

namespace {

std::string InQuotes(std::string_view name) { return "'" + FileNameForMessage(name) + "'"; }

std::string NameForMessages(const std::string &name) { return SourceDisplayName(name, InQuotes); }

// A table is read only into a pool of chosen origins, which a source read
// here never has.
[[noreturn]] void RefuseTable(const std::string &name, bool forLists) {
    throw IncompleteRequest(NameForMessages(name) + (forLists ? " holds a BGP routing table; no list chooses origin "
                                                                "ASes (origin-as = N, operator, as-name, origin-country)"
                                                              : " holds a BGP routing table; choose the origin ASes with --origin-as"),
                            NameForMessages(name), forLists ? "--lists" : "--origin-as");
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

// Text whose first line of data lies past the bytes looked at (long
// comments before it) is told by reading up to that line, as its reader
// would, which bounds the memory by a line's.
void TellByLines(OpenedSource &opened) {
    opened.lines = std::make_unique<LineSource>(std::move(opened.bytes));
    opened.format = InputFormat::Empty;
    std::string_view line;
    while (opened.lines->Next(line)) {
        if (!IsDataLine(line)) continue;
        opened.format = RecogniseDataLine(line);
        opened.lines->Unread();
        return;
    }
}

// The lines of `opened`, from its first not yet read.
std::unique_ptr<LineSource> LinesOf(OpenedSource &opened) {
    if (opened.lines) return std::move(opened.lines);
    return std::make_unique<LineSource>(std::move(opened.bytes));
}

} // namespace

OpenedSource OpenPrefixSource(const std::string &name, BuildProgress *progress) {
    OpenedSource opened;
    opened.name = name;
    opened.bytes = std::make_unique<io::ByteSource>(name, progress);
    const std::string_view head = opened.bytes->Peek(kRecognisedBytes);
    opened.format = RecogniseFormat(head, head.size() < kRecognisedBytes);
    opened.binary = IsBinaryHead(head);
    opened.compression = opened.bytes->Kind();
    if (opened.format == InputFormat::Unrecognised && !opened.binary) TellByLines(opened);
    return opened;
}

namespace {

// Where the records of an RIR file go: one reader a list, each with its own
// countries and families, all fed the same lines.
struct RirTarget {
    const RirSelection *selection;
    AddressSet *set;
};

// `plainSet` null: a plain list is refused, since it has nothing to tell
// lists apart by. `directory`, when given, takes the names of an AS-names
// list and the registrations of an RIR file's asn records.
SourceSummary ReadSource(OpenedSource opened, const std::vector<RirTarget> &rirTargets, AddressSet *plainSet,
                         const Families &plainFamilies, AsDirectory *directory) {
    const std::string name = opened.name;
    SourceSummary summary;
    summary.name = name;
    if (opened.format == InputFormat::MrtTable || opened.format == InputFormat::MrtUpdates) {
        RefuseTable(name, plainSet == nullptr);
    }
    RefuseBinary(opened, "a list of prefixes, RIR statistics or a BGP table");
    // A source told by its lines does not start with a tag: it is no page.
    if (opened.format == InputFormat::AsNames && opened.bytes != nullptr &&
        IsPageWithoutAsLinks(opened.bytes->Peek(kRecognisedBytes))) {
        throw BadInput::InSource({RefusalReason::AsNamesPageWithoutList}, opened.bytes->DisplayName(),
                                 "is an HTML page with no AS's link in its first " +
                                     std::to_string(kRecognisedBytes / 1024) +
                                     " KiB: not the CIDR report's AS-names page (an error page?), or one cut before "
                                     "its list");
    }
    const io::Compression compression = opened.compression;
    const std::unique_ptr<LineSource> lines = LinesOf(opened);
    LineSource &source = *lines;
    // An RIR file read only for its registrations takes no address.
    const RirSelection registrationsOnly{{}, {"allocated", "assigned"}, {true, true}};
    AddressSet takesNothing;
    std::vector<RirStatisticsReader> rir;
    std::vector<MergedAsRead> rirMerged;
    std::optional<AsNamesReader> names;
    const bool namesPage = opened.format == InputFormat::AsNames;
    std::optional<MergedAsRead> merged;
    if (plainSet != nullptr) merged.emplace(*plainSet);
    InputFormat format = InputFormat::Empty;
    std::string_view line;
    while (source.Next(line)) {
        try {
            if (format == InputFormat::Empty) {
                if (!IsDataLine(line)) continue;
                format = RecogniseDataLine(line);
                // A page's first line is a tag; its AS lines come later.
                if (format == InputFormat::PlainList && namesPage) format = InputFormat::AsNames;
                if (format == InputFormat::AsNames) {
                    if (directory == nullptr) {
                        throw IncompleteRequest(NameForMessages(name) +
                                                    (plainSet != nullptr
                                                         ? " holds AS names; choose origin ASes by them with --operator, "
                                                           "--as-name or --origin-country"
                                                         : " holds AS names; no list chooses origin ASes by them "
                                                           "(operator, as-name, origin-country)"),
                                                NameForMessages(name), plainSet != nullptr ? "--operator" : "--lists");
                    }
                    names.emplace(*directory);
                } else if (format == InputFormat::RirStatistics) {
                    if (rirTargets.empty() && directory == nullptr) {
                        throw IncompleteRequest(NameForMessages(name) +
                                                    (plainSet != nullptr
                                                         ? " holds RIR statistics; choose the countries with --country"
                                                         : " holds RIR statistics; no list chooses countries (country = CC)"),
                                                NameForMessages(name), plainSet != nullptr ? "--country" : "--lists");
                    }
                    rir.reserve(std::max<std::size_t>(rirTargets.size(), 1));
                    rirMerged.reserve(std::max<std::size_t>(rirTargets.size(), 1));
                    for (const auto &target : rirTargets) {
                        rir.emplace_back(*target.selection, *target.set);
                        rirMerged.emplace_back(*target.set);
                    }
                    if (rir.empty()) {
                        rir.emplace_back(registrationsOnly, takesNothing);
                        rirMerged.emplace_back(takesNothing);
                    }
                    rir.front().CollectRegistrations(directory);
                } else if (format == InputFormat::Pfx2AsTable || format == InputFormat::PrefixAsTable) {
                    RefuseTable(name, plainSet == nullptr);
                } else if (plainSet == nullptr) {
                    throw BadInput(source.DisplayName() + ": is a plain list of prefixes, which has no origin AS or "
                                   "country to tell lists apart by; give it with --exclude, or build its list alone");
                }
            }
            if (!rir.empty()) {
                for (std::size_t i = 0; i < rir.size(); ++i) {
                    rir[i].AddLine(line);
                    rirMerged[i].Check();
                }
            } else if (names) {
                names->AddLine(line);
            } else {
                AddPlainEntry(line, plainFamilies, *plainSet);
                merged->Check();
            }
        } catch (const BadLine &problem) {
            source.Fail(problem.what(), problem.Cause());
        }
    }
    if (format == InputFormat::Empty) RefuseNoData(source.DisplayName(), compression);
    summary.format = format;
    if (names) {
        if (names->Entries() == 0) {
            throw BadInput::InSource({RefusalReason::AsNamesPageWithoutList}, source.DisplayName(),
                                     "names no AS: an AS names page without its list");
        }
        summary.asNames = names->Entries();
    }
    if (!rir.empty()) {
        if (const auto problem = rir.front().CountProblem()) {
            throw BadInput(rir.front().CountProblemCause(), source.DisplayName() + ": " + *problem,
                           {source.DisplayName(), 0, 0, 0}, *problem);
        }
        summary.rir = true;
        summary.header = rir.front().Header();
        if (!rirTargets.empty()) {
            summary.recordsTaken = rir.front().RecordsTaken();
            for (const auto &reader : rir) summary.recordsTakenByList.push_back(reader.RecordsTaken());
        }
    }
    return summary;
}

} // namespace

SourceSummary ReadPrefixSource(OpenedSource opened, const RirSelection &selection, AddressSet &set,
                               AsDirectory *directory) {
    std::vector<RirTarget> targets;
    if (!selection.countries.empty()) targets.push_back({&selection, &set});
    return ReadSource(std::move(opened), targets, &set, selection.families, directory);
}

SourceSummary ReadPrefixSource(const std::string &name, const RirSelection &selection, AddressSet &set,
                               BuildProgress *progress, AsDirectory *directory) {
    return ReadPrefixSource(OpenPrefixSource(name, progress), selection, set, directory);
}

SourceSummary ReadPrefixSourceForLists(OpenedSource opened, const std::vector<RirSelection> &selections,
                                       std::vector<AddressSet> &sets, AsDirectory *directory) {
    std::vector<RirTarget> targets;
    for (std::size_t i = 0; i < selections.size(); ++i) {
        if (!selections[i].countries.empty()) targets.push_back({&selections[i], &sets[i]});
    }
    return ReadSource(std::move(opened), targets, nullptr, {}, directory);
}

void ReadPlainList(const std::string &name, const Families &families, AddressSet &set, BuildProgress *progress) {
    OpenedSource opened = OpenPrefixSource(name, progress);
    if (opened.format == InputFormat::MrtTable || opened.format == InputFormat::MrtUpdates) {
        throw BadInput::InSource({opened.format == InputFormat::MrtUpdates ? RefusalReason::MrtUpdatesWhereListExpected
                                                                 : RefusalReason::MrtTableWhereListExpected},
                       opened.bytes->DisplayName(), "holds " + std::string(FormatName(opened.format)) +
                       ", not a plain list of prefixes, addresses and ranges");
    }
    RefuseBinary(opened, "a plain list of prefixes, addresses and ranges");
    const io::Compression compression = opened.compression;
    const std::unique_ptr<LineSource> lines = LinesOf(opened);
    LineSource &source = *lines;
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
