#pragma once

#include <cstdint>
#include <string>

// What a data file is, told from its first bytes alone, so that a list of
// chosen files can show each one's kind and date before anything is built.
namespace quendrel::prefixes {

enum class SourceKind {
    RirStatistics, // "delegated-*": registry and serial from the version line
    PlainList,     // prefixes, addresses and ranges, one a line
    MrtTable,      // binary MRT: the time of the first record
    MrtUpdates,    // binary MRT of BGP update messages, which is no table
    Pfx2AsTable,   // "PREFIX<TAB>LENGTH<TAB>ORIGINS"
    PrefixAsTable, // "PREFIX/LENGTH ASN"
    Compressed,    // gzip or bzip2 that is not a regular file, so not looked into
    Empty,         // no line of data at the start
    Unrecognised,  // binary, or a first line longer than what is looked at
};

struct SourceDescription {
    bool readable = false;
    std::string error;       // why not, when !readable
    SourceKind kind = SourceKind::Empty;
    std::string registry;    // RIR statistics with a version line
    std::string serial;      // RIR statistics with a version line, e.g. "20261211"
    std::uint32_t mrtTime = 0; // MRT: seconds since 1970, UTC
    std::string compression; // "gzip" or "bzip2" when the file is compressed, the kind and
                             // date then being those of the data it holds; else ""
};

// Reads at most the first 64 KiB of `path`, or of the data it holds once
// decompressed.
SourceDescription DescribeSource(const std::string &path);

} // namespace quendrel::prefixes
