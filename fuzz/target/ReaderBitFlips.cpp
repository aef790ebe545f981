// Every single-bit flip of each reader fixture, read as a --from source:
// each must be refused, or give the fixture's own list, except where the flip
// lands on content that a list is made of (an address, an AS number, a
// prefix length, a country), which no reader can tell from another value.
// Some structure is content in this sense too, as one flip turns it into
// another valid value that reads differently: a RIB subtype (unicast,
// multicast and generic records share their first fields, and the other
// kinds are skipped), a path attribute's type code (an entry without an
// AS_PATH has no origin), a path segment's type (a confederation segment
// gives no origin), and the line end of a line holding a comment (the next
// line joins the comment). The flips that
// must not change the list: every flip of compressed data (its checks cover
// it), every flip of an MRT record's structure (types, lengths, counts,
// sequence numbers, peer indexes, attribute and segment headers) and every
// flip of a text file's punctuation and line ends. Prints the counts;
// exits 1 at the first flip that reads as a different list where it must not.

#include "Compressed.h"
#include "MrtBytes.h"
#include "addresses/AddressSet.h"
#include "addresses/AddressText.h"
#include "bgp/AnnouncementPool.h"
#include "lists/ReadTables.h"
#include "sources/ReadSources.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

using namespace quendrel;
using mrt_bytes::Put16;
using mrt_bytes::Put32;

namespace {

// Bytes, each marked as structure ('s'), whose flips must not change the
// list, or content ('c').
struct Marked {
    std::string bytes;
    std::string marks;
    Marked &S(const std::string &b) { return Add(b, 's'); }
    Marked &C(const std::string &b) { return Add(b, 'c'); }
    Marked &S16(std::uint32_t v) { std::string b; Put16(b, v); return S(b); }
    Marked &S32(std::uint32_t v) { std::string b; Put32(b, v); return S(b); }
    Marked &C16(std::uint32_t v) { std::string b; Put16(b, v); return C(b); }
    Marked &C32(std::uint32_t v) { std::string b; Put32(b, v); return C(b); }
    Marked &Add(const Marked &m) { bytes += m.bytes; marks += m.marks; return *this; }
    Marked &Add(const std::string &b, char mark) { bytes += b; marks += std::string(b.size(), mark); return *this; }
};

Marked Record(std::uint16_t type, std::uint16_t subtype, const Marked &body, bool subtypeIsContent = false) {
    Marked record;
    record.C32(1765526400).S16(type);
    subtypeIsContent ? record.C16(subtype) : record.S16(subtype);
    record.S32(static_cast<std::uint32_t>(body.bytes.size()));
    return record.Add(body);
}

// ORIGIN IGP and an AS_PATH of one AS_SEQUENCE, `asSize`-byte numbers.
Marked Attributes(const std::vector<std::uint32_t> &path, int asSize) {
    Marked out;
    out.S("\x40").C("\x01").S("\x01").C(std::string(1, '\0'));
    out.S("\x40").C("\x02").S(std::string(1, static_cast<char>(2 + path.size() * asSize)));
    out.C("\x02").S(std::string(1, static_cast<char>(path.size())));
    for (const auto as : path) asSize == 4 ? out.C32(as) : out.C16(as);
    return out;
}

Marked Rib(std::uint16_t subtype, std::uint32_t sequence, const std::string &prefix, int length,
           const std::vector<std::pair<std::uint16_t, std::vector<std::uint32_t>>> &entries) {
    Marked body;
    body.S32(sequence).C(std::string(1, static_cast<char>(length))).C(prefix.substr(0, (length + 7) / 8));
    body.S16(static_cast<std::uint32_t>(entries.size()));
    for (const auto &[peer, path] : entries) {
        const Marked attributes = Attributes(path, 4);
        body.S16(peer).C32(1765500000);
        if (subtype >= 8) body.C32(1);
        body.S16(static_cast<std::uint32_t>(attributes.bytes.size())).Add(attributes);
    }
    return Record(13, subtype, body, true);
}

Marked TableDumpV2() {
    Marked peers;
    peers.C32(0xC0000201).S16(3).C("rrc").S16(2);
    peers.S("\x02").C32(0x0A000001).C(mrt_bytes::Ipv4(192, 0, 2, 1)).C32(64500);
    peers.S("\x03").C32(0x0A000002).C(mrt_bytes::Ipv6(0x2001, 0xdb8)).C32(64501);
    Marked dump = Record(13, 1, peers);
    dump.Add(Rib(2, 0, mrt_bytes::Ipv4(10, 0, 0, 0), 8, {{0, {64500, 4134}}, {1, {64501, 9999}}}));
    dump.Add(Rib(2, 1, mrt_bytes::Ipv4(10, 1, 0, 0), 16, {{0, {64500, 9999}}}));
    dump.Add(Rib(8, 2, mrt_bytes::Ipv4(192, 168, 0, 10), 32, {{1, {64501, 4134}}}));
    dump.Add(Rib(3, 3, mrt_bytes::Ipv4(11, 0, 0, 0), 8, {{0, {4134}}}));
    dump.Add(Rib(4, 4, mrt_bytes::Ipv6(0x240e, 0), 20, {{1, {64501, 4134}}}));
    return dump;
}

Marked TableDump() {
    Marked dump;
    const auto route = [&](std::uint16_t sequence, const std::string &prefix, int length, std::uint32_t origin) {
        const bool ipv6 = prefix.size() == 16;
        const Marked attributes = Attributes({64500, origin}, 2);
        Marked body;
        body.C16(0).S16(sequence).C(prefix).C(std::string(1, static_cast<char>(length))).C("\x01").C32(1765500000);
        body.C(ipv6 ? mrt_bytes::Ipv6(0x2001, 0xdb8) : mrt_bytes::Ipv4(192, 0, 2, 1)).C16(64500);
        body.S16(static_cast<std::uint32_t>(attributes.bytes.size())).Add(attributes);
        dump.Add(Record(12, ipv6 ? 2 : 1, body));
    };
    route(0, mrt_bytes::Ipv4(36, 0, 0, 0), 10, 4134);
    route(1, mrt_bytes::Ipv4(36, 1, 0, 0), 16, 9999);
    route(2, mrt_bytes::Ipv6(0x240e, 0), 20, 4134);
    return dump;
}

// Text: digits and letters are content, everything else structure but the
// line end of a line with a comment.
Marked Text(const std::string &text) {
    Marked out;
    bool comment = false;
    for (const char c : text) {
        const bool content = (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
        comment = comment || c == '#' || c == ';';
        out.Add(std::string(1, c), content || (c == '\n' && comment) ? 'c' : 's');
        if (c == '\n') comment = false;
    }
    return out;
}

Marked AllStructure(const std::string &bytes) { return Marked{bytes, std::string(bytes.size(), 's')}; }

// The list a source gives, or "refused".
std::string ListOf(const std::string &path) {
    prefixes::SourcesInput input;
    input.from = {path};
    input.selections = {{{"CN"}, {"allocated", "assigned"}, {true, true}}};
    input.choosesOrigins = true;
    bgp::AnnouncementPool pool({4134});
    addresses::AddressSet set;
    try {
        prefixes::SourcePools pools = prefixes::ReadSources(input);
        prefixes::ReadTables(pools, pool);
        set = std::move(pools.sets.front());
    } catch (const BadInput &) {
        return "refused";
    } catch (const IncompleteRequest &) {
        return "refused";
    }
    pool.AddTakenTo(set, {true, true});
    addresses::Normalize(set);
    std::string list;
    for (const auto &block : addresses::Cover(set).ipv4) {
        addresses::AppendIpv4(list, block.base);
        list += "/" + std::to_string(block.length) + " ";
    }
    for (const auto &block : addresses::Cover(set).ipv6) {
        addresses::AppendIpv6(list, block.base);
        list += "/" + std::to_string(block.length) + " ";
    }
    return list;
}

void Write(const std::string &path, const std::string &bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        std::exit(2);
    }
}

} // namespace

int main() {
    char folder[] = "/tmp/quendrel-bit-flips-XXXXXX";
    if (mkdtemp(folder) == nullptr) return 2;
    const std::string path = std::string(folder) + "/source";
    const Marked v2 = TableDumpV2();
    const std::string v2Numbered = v2.bytes;
    const struct {
        const char *name;
        Marked fixture;
        std::string reference;
    } fixtures[] = {
        {"TABLE_DUMP_V2 with ADD-PATH and multicast", v2, "10.0.0.0/16 10.2.0.0/15 10.4.0.0/14 10.8.0.0/13 10.16.0.0/12 "
         "10.32.0.0/11 10.64.0.0/10 10.128.0.0/9 192.168.0.10/32 240e::/20 "},
        {"TABLE_DUMP", TableDump(), "36.0.0.0/16 36.2.0.0/15 36.4.0.0/14 36.8.0.0/13 36.16.0.0/12 36.32.0.0/11 240e::/20 "},
        {"TABLE_DUMP_V2, gzip", AllStructure(compressed::Gzip(v2.bytes)), ""},
        {"TABLE_DUMP_V2, bzip2", AllStructure(compressed::Bzip2(v2.bytes)), ""},
        {"pfx2as", Text("# pfx2as\n36.0.0.0\t10\t4134\n36.1.0.0\t16\t9999\n58.16.0.0\t13\t4837_4134\n"),
         "36.0.0.0/16 36.2.0.0/15 36.4.0.0/14 36.8.0.0/13 36.16.0.0/12 36.32.0.0/11 58.16.0.0/13 "},
        {"PREFIX ASN", Text("1.0.0.0/24 4134\n2001:db8::/32 4134\n1.0.1.0/24 13335\n"), "1.0.0.0/24 2001:db8::/32 "},
        {"RIR statistics",
         Text("2|apnic|20261211|3|19830613|20261210|+1000\napnic|*|ipv4|*|2|summary\napnic|*|ipv6|*|1|summary\n"
              "apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\napnic|JP|ipv4|1.0.16.0|4096|20110412|allocated\n"
              "apnic|CN|ipv6|2001:250::|35|20000426|allocated\n"),
         "1.0.1.0/24 2001:250::/35 "},
        {"plain list", Text("# mine\n10.0.0.0/25 ; a comment\n10.0.0.128-10.0.1.255\n192.0.2.7\n2001:db8::/33\n"),
         "10.0.0.0/23 192.0.2.7/32 2001:db8::/33 "},
    };
    bool failed = false;
    std::printf("| fixture | bytes | flips | refused | same list | other list, content flip | other list, structure flip |\n");
    std::printf("|---|---:|---:|---:|---:|---:|---:|\n");
    for (const auto &f : fixtures) {
        Write(path, f.fixture.bytes);
        std::string reference = ListOf(path);
        const std::string expected = f.reference.empty() ? ListOf((Write(path, v2Numbered), path)) : f.reference;
        if (reference != expected || reference == "refused") {
            std::fprintf(stderr, "%s: the fixture reads as '%s', not '%s'\n", f.name, reference.c_str(), expected.c_str());
            return 1;
        }
        std::size_t flips = 0, refused = 0, same = 0, content = 0, structure = 0;
        std::string bytes = f.fixture.bytes;
        for (std::size_t at = 0; at < bytes.size(); ++at) {
            for (int bit = 0; bit < 8; ++bit) {
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
                Write(path, bytes);
                const std::string list = ListOf(path);
                bytes[at] = static_cast<char>(bytes[at] ^ (1 << bit));
                ++flips;
                if (list == "refused") {
                    ++refused;
                } else if (list == reference) {
                    ++same;
                } else if (f.fixture.marks[at] == 'c') {
                    ++content;
                } else {
                    ++structure;
                    if (structure <= 20) {
                        std::fprintf(stderr, "%s: flipping bit %d of byte %zu reads as '%s'\n", f.name, bit, at,
                                     list.c_str());
                    }
                    failed = true;
                }
            }
        }
        std::printf("| %s | %zu | %zu | %zu | %zu | %zu | %zu |\n", f.name, bytes.size(), flips, refused, same, content,
                    structure);
    }
    unlink(path.c_str());
    rmdir(folder);
    return failed ? 1 : 0;
}
