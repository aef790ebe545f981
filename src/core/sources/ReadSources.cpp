#include "sources/ReadSources.h"

#include "sources/InputFormat.h"

namespace quendrel::prefixes {

namespace {

bool IsTable(InputFormat format) {
    return format == InputFormat::MrtTable || format == InputFormat::MrtUpdates ||
           format == InputFormat::Pfx2AsTable || format == InputFormat::PrefixAsTable;
}

// A table no list chooses origins for is refused by its reader.
SourceSummary Read(const SourcesInput &input, SourcePools &pools, OpenedSource opened) {
    AsDirectory *directory = input.keepAsNames ? &pools.directory : nullptr;
    if (input.oneList) return ReadPrefixSource(std::move(opened), input.selections.front(), pools.sets.front(), directory);
    return ReadPrefixSourceForLists(std::move(opened), input.selections, pools.sets, directory);
}

} // namespace

SourcePools ReadSources(const SourcesInput &input) {
    SourcePools pools;
    pools.sets.resize(input.selections.size());
    pools.summaries.resize(input.from.size());
    if (input.progress != nullptr) {
        std::vector<std::string> files = input.excludes;
        files.insert(files.end(), input.from.begin(), input.from.end());
        files.insert(files.end(), input.readLater.begin(), input.readLater.end());
        input.progress->bytesTotal = io::TotalSize(files);
    }
    for (const auto &name : input.excludes) ReadPlainList(name, input.excludedFamilies, pools.excluded, input.progress);
    addresses::Normalize(pools.excluded);
    for (std::size_t i = 0; i < input.from.size(); ++i) {
        OpenedSource opened = OpenPrefixSource(input.from[i], input.progress);
        if (input.choosesOrigins && IsTable(opened.format)) {
            pools.tables.emplace_back(i, std::move(opened));
        } else {
            pools.summaries[i] = Read(input, pools, std::move(opened));
        }
    }
    return pools;
}

} // namespace quendrel::prefixes
