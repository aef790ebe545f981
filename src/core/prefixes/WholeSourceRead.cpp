#include "prefixes/WholeSourceRead.h"

#include "bgp/AnnouncementPool.h"
#include "lists/ReadTables.h"
#include "sources/ReadSources.h"

namespace quendrel::prefixes {

InputFormat CheckWholeSource(const std::string &name, io::BuildProgress *progress) {
    // Any country and origin will do: what is taken is thrown away.
    SourcesInput input;
    input.from = {name};
    input.selections = {{{"ZZ"}, {"allocated", "assigned"}, {true, true}}};
    input.keepAsNames = true;
    input.choosesOrigins = true;
    input.progress = progress;
    SourcePools pools = ReadSources(input);
    bgp::AnnouncementPool pool({0});
    pool.CountCustomersOnlyFor(0);
    ReadTables(pools, pool);
    return pools.summaries.front()->format;
}

} // namespace quendrel::prefixes
