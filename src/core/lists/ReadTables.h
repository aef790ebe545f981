#pragma once

#include "bgp/AnnouncementPool.h"
#include "sources/ReadSources.h"

// The BGP tables the sources stage opened and told, read once the choice
// has made their pool: one pass over every table, whatever the count of
// lists, each announcement pooled with the bits of the lists that choose it.
namespace quendrel::prefixes {

// Reads every table in `pools` into `pool`, in order; their summaries take
// their places in `pools`. Raises BadInput naming the table and its line or
// record; for a compressed table, the stream's own refusal when the stream
// fails its check.
void ReadTables(SourcePools &pools, bgp::AnnouncementPool &pool);

} // namespace quendrel::prefixes
