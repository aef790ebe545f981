// Writes the input files of the output record into the current folder: BGP
// tables of every MRT kind laid out byte by byte, text tables, plain lists,
// and gzip and bzip2 copies of each.

#include "Compressed.h"
#include "MrtBytes.h"

#include <fstream>
#include <string>

using namespace quendrel::mrt_bytes;
using quendrel::compressed::Bzip2;
using quendrel::compressed::Gzip;

namespace {

void Write(const std::string &name, const std::string &bytes) {
    std::ofstream(name, std::ios::binary) << bytes;
}

// Each input as it is, gzipped and bzipped.
void WriteEveryCompression(const std::string &name, const std::string &bytes) {
    Write(name, bytes);
    Write(name + ".gz", Gzip(bytes));
    Write(name + ".bz2", Bzip2(bytes));
}

std::string Via(std::initializer_list<std::uint32_t> ases) {
    return OriginAttribute() + PathAttribute({{kAsSequence, ases}});
}

} // namespace

int main() {
    // TABLE_DUMP_V2: IPv4 and IPv6 RIBs, with and without ADD-PATH, two
    // peers, an AS_SET at the end of a path, a more-specific of another AS.
    std::string v2 = PeerIndexTable({{Ipv4(192, 0, 2, 1), 64500}, {Ipv6(0x2001, 0xdb8), 64501}}, "view");
    v2 += RibRecord(2, Ipv4(36, 0, 0, 0), 10, {{0, Via({64500, 4134})}, {1, Via({64501, 4134})}});
    v2 += RibRecord(2, Ipv4(36, 32, 0, 0), 11, {{0, Via({64500, 9808})}});
    v2 += RibRecord(2, Ipv4(58, 16, 0, 0), 13, {{0, Via({64500, 4837})}});
    v2 += RibRecord(2, Ipv4(192, 0, 2, 0), 24,
                    {{0, OriginAttribute() + PathAttribute({{kAsSequence, {64500}}, {kAsSet, {7, 4134}}})}});
    v2 += RibRecord(8, Ipv4(10, 1, 2, 0), 24, {{0, Via({64500, 4134}), 5}});
    v2 += RibRecord(4, Ipv6(0x240e, 0), 20, {{1, Via({64501, 4134})}});
    v2 += RibRecord(10, Ipv6(0x240e, 0x0100), 24, {{1, Via({64501, 9808}), 7}});
    WriteEveryCompression("rib.v2.mrt", v2);

    // TABLE_DUMP: 2-byte AS numbers, AS_TRANS with the real origin in AS4_PATH.
    const std::string peer = Ipv4(192, 0, 2, 9);
    const auto via2 = [](std::uint32_t origin) {
        return OriginAttribute() + PathAttribute({{kAsSequence, {65000, origin}}}, 2);
    };
    std::string v1 = TableDumpRecord(Ipv4(36, 0, 0, 0), 12, peer, 65000, via2(4134));
    v1 += TableDumpRecord(Ipv4(36, 0, 0, 0), 16, peer, 65000, via2(9999));
    v1 += TableDumpRecord(Ipv4(20, 0, 0, 0), 8, peer, 65000,
                          OriginAttribute() + PathAttribute({{kAsSequence, {65000, 23456}}}, 2) +
                              PathAttribute({{kAsSequence, {4134}}}, 4, 17));
    v1 += TableDumpRecord(Ipv6(0x2a01, 0), 16, Ipv6(0x2001, 0xdb8), 65000, via2(4134));
    WriteEveryCompression("rib.v1.mrt", v1);

    WriteEveryCompression("routeviews-pfx2as.txt", "36.0.0.0\t10\t4134\n36.0.0.0\t16\t9999\n58.16.0.0\t13\t4837_4134\n"
                                                   "1.2.0.0\t16\t4134,4808\n2400:da00::\t32\t4134\n");
    WriteEveryCompression("prefix-asn.txt", "1.0.0.0/24 13335\n36.96.0.0/11 4134\n2400:da00::/32 4134\n"
                                            "36.100.0.0/16 4812\n");
    WriteEveryCompression("plain.txt", "\xEF\xBB\xBF# a list by hand\n192.0.2.0/24\n198.51.100.7\n"
                                       "203.0.113.10-203.0.113.20\n10.0.0.0/8\n2001:db8::/48\n2001:db8:1::1\r\n"
                                       "172.16.0.0/12\n");
    Write("exclude.txt", "10.1.0.0/16\n192.0.2.128/25\n");
    return 0;
}
