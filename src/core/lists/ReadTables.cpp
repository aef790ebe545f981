#include "lists/ReadTables.h"

#include "bgp/MrtTable.h"
#include "bgp/TextTables.h"
#include "reading/InputLines.h"

#include <memory>
#include <utility>

namespace quendrel::prefixes {

namespace {

bgp::TableSummary ReadMrt(io::ByteSource &bytes, bgp::AnnouncementPool &pool) {
    try {
        return bgp::ReadMrtTable(bytes, pool);
    } catch (const BadInput &problem) {
        // A record is blamed only when the compressed stream holding it
        // passes its check; the stream's own refusal, at its record, stands.
        const RefusalReason reason = problem.Cause().reason;
        if (reason != RefusalReason::CompressedDataCutShort && reason != RefusalReason::CompressedDataDamaged &&
            reason != RefusalReason::BytesAfterCompressedData) {
            bytes.CheckRestOfStream();
        }
        throw;
    }
}

// The lines before the first line of data are skipped, as in every text
// format; a source told by its lines starts at that line.
bgp::TableSummary ReadText(OpenedSource &opened, bgp::AnnouncementPool &pool) {
    const std::unique_ptr<io::LineSource> lines =
        opened.lines ? std::move(opened.lines) : std::make_unique<io::LineSource>(std::move(opened.bytes));
    const bool pfx2as = opened.format == InputFormat::Pfx2AsTable;
    bgp::TextTableReader reader(pfx2as ? bgp::TextTableKind::Pfx2as : bgp::TextTableKind::PrefixAsn, pool);
    bgp::TableSummary summary;
    summary.format = pfx2as ? "CAIDA pfx2as table" : "prefix-to-AS table";
    summary.compression = opened.compression;
    pool.BeginSource();
    bool started = false;
    std::string_view line;
    while (lines->Next(line)) {
        started = started || io::IsDataLine(line);
        if (!started) continue;
        try {
            reader.AddLine(line);
        } catch (const BadLine &problem) {
            lines->Fail(problem.what(), problem.Cause());
        }
    }
    summary.entries = reader.Entries();
    summary.prefixes = pool.EndSource();
    return summary;
}

} // namespace

void ReadTables(SourcePools &pools, bgp::AnnouncementPool &pool) {
    for (auto &[index, opened] : pools.tables) {
        SourceSummary &summary = pools.summaries[index].emplace();
        summary.name = opened.name;
        const bool mrt = opened.format == InputFormat::MrtTable || opened.format == InputFormat::MrtUpdates;
        summary.format = mrt ? InputFormat::MrtTable : opened.format;
        summary.table = mrt ? ReadMrt(*opened.bytes, pool) : ReadText(opened, pool);
    }
    pools.tables.clear();
}

} // namespace quendrel::prefixes
