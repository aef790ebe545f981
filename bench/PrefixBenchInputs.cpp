// Writes the inputs of the `prefixes` benchmark to standard output, the same
// bytes on every machine for the same arguments (std::mt19937_64's sequence
// is fixed by the standard; no library distribution is used):
//
//   prefix_bench_inputs prefixes N   N random IPv4 prefixes, /20 to /32
//   prefix_bench_inputs rir N        an RIR statistics file of N records, laid
//                                    out like APNIC's: ipv4, ipv6 and asn records
//                                    of 40 countries, counts not all powers of two
//   prefix_bench_inputs ranges N     the ipv4 records of `rir N` as ranges A-B,
//                                    the same addresses in a form iprange reads
//   prefix_bench_inputs ipv6 N       N random IPv6 addresses in 2000::/3, each
//                                    its own /128 block out

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

namespace {

std::string Ipv4(std::uint32_t a) {
    char text[16];
    std::snprintf(text, sizeof text, "%u.%u.%u.%u", a >> 24, (a >> 16) & 255, (a >> 8) & 255, a & 255);
    return text;
}

void Prefixes(std::uint64_t count, std::mt19937_64 &random) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const int length = 20 + static_cast<int>(random() % 13);
        const std::uint32_t mask = length == 0 ? 0 : ~std::uint32_t{0} << (32 - length);
        const auto base = static_cast<std::uint32_t>(random()) & mask;
        std::printf("%s/%d\n", Ipv4(base).c_str(), length);
    }
}

void Ipv6Addresses(std::uint64_t count, std::mt19937_64 &random) {
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint64_t high = (random() >> 3) | (std::uint64_t{1} << 61); // 2000::/3
        const std::uint64_t low = random();
        std::printf("%x:%x:%x:%x:%x:%x:%x:%x\n", static_cast<unsigned>(high >> 48),
                    static_cast<unsigned>((high >> 32) & 0xFFFF), static_cast<unsigned>((high >> 16) & 0xFFFF),
                    static_cast<unsigned>(high & 0xFFFF), static_cast<unsigned>(low >> 48),
                    static_cast<unsigned>((low >> 32) & 0xFFFF), static_cast<unsigned>((low >> 16) & 0xFFFF),
                    static_cast<unsigned>(low & 0xFFFF));
    }
}

// Records in address order, as a registry lists them; every ipv4 range is
// `count` addresses from `start`, most of them powers of two, some not.
void Rir(std::uint64_t count, std::mt19937_64 &random, bool rangesOnly) {
    static const char *const kCountries[] = {"CN", "AU", "JP", "IN", "KR", "ID", "VN", "TH", "PH", "MY",
                                             "SG", "NZ", "HK", "TW", "BD", "PK", "LK", "NP", "MM", "KH",
                                             "LA", "MN", "BT", "MV", "FJ", "PG", "WS", "TO", "VU", "SB",
                                             "NC", "PF", "GU", "AS", "MP", "FM", "PW", "MH", "KI", "NR"};
    static const std::uint64_t kOddCounts[] = {768, 1280, 1536, 2560, 3072, 5120, 6144, 10240, 12288, 24576};
    // The records are laid out first: the version and summary lines before
    // them state their counts, which the reader checks.
    std::string records;
    unsigned long long asns = 0, ipv4s = 0, ipv6s = 0;
    char line[128];
    std::uint64_t ipv4 = 0x01000000;          // 1.0.0.0
    std::uint64_t ipv6 = 0x24000000ull << 32; // 2400::, the top 64 bits
    std::uint32_t asn = 131072;
    for (std::uint64_t i = 0; i < count; ++i) {
        const char *country = random() % 4 == 0 ? "CN" : kCountries[random() % 40];
        const char *status = random() % 5 == 0 ? "assigned" : "allocated";
        const auto kind = random() % 8;
        if (kind < 5) {
            const std::uint64_t addresses =
                random() % 6 == 0 ? kOddCounts[random() % 10] : std::uint64_t{256} << (random() % 9);
            ipv4 += random() % 3 == 0 ? 256 * (random() % 64) : 0;
            if (ipv4 + addresses > 0xDF000000) ipv4 = 0x01000000; // wrap below 223.0.0.0
            if (rangesOnly) {
                std::printf("%s-%s\n", Ipv4(static_cast<std::uint32_t>(ipv4)).c_str(),
                            Ipv4(static_cast<std::uint32_t>(ipv4 + addresses - 1)).c_str());
            } else {
                std::snprintf(line, sizeof line, "apnic|%s|ipv4|%s|%llu|20110414|%s\n", country,
                              Ipv4(static_cast<std::uint32_t>(ipv4)).c_str(),
                              static_cast<unsigned long long>(addresses), status);
                records += line;
                ++ipv4s;
            }
            ipv4 += addresses;
        } else if (kind < 7) {
            const int length = 29 + static_cast<int>(random() % 20);
            ipv6 += std::uint64_t{1} << (64 - length);
            ipv6 &= ~((std::uint64_t{1} << (64 - length)) - 1);
            if (!rangesOnly) {
                std::snprintf(line, sizeof line, "apnic|%s|ipv6|%x:%x:%x:%x::|%d|20110414|%s\n", country,
                              static_cast<unsigned>(ipv6 >> 48), static_cast<unsigned>((ipv6 >> 32) & 0xFFFF),
                              static_cast<unsigned>((ipv6 >> 16) & 0xFFFF), static_cast<unsigned>(ipv6 & 0xFFFF),
                              length, status);
                records += line;
                ++ipv6s;
            }
        } else if (!rangesOnly) {
            std::snprintf(line, sizeof line, "apnic|%s|asn|%u|1|20110414|%s\n", country, asn++, status);
            records += line;
            ++asns;
        }
    }
    if (rangesOnly) return;
    std::printf("2|apnic|20261211|%llu|19830613|20261210|+1000\n", asns + ipv4s + ipv6s);
    std::printf("apnic|*|asn|*|%llu|summary\n", asns);
    std::printf("apnic|*|ipv4|*|%llu|summary\n", ipv4s);
    std::printf("apnic|*|ipv6|*|%llu|summary\n", ipv6s);
    std::fwrite(records.data(), 1, records.size(), stdout);
}

} // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s prefixes|rir|ranges|ipv6 COUNT\n", argv[0]);
        return 2;
    }
    const std::uint64_t count = std::strtoull(argv[2], nullptr, 10);
    std::mt19937_64 random(20261213);
    if (std::strcmp(argv[1], "prefixes") == 0) {
        Prefixes(count, random);
    } else if (std::strcmp(argv[1], "rir") == 0 || std::strcmp(argv[1], "ranges") == 0) {
        Rir(count, random, std::strcmp(argv[1], "ranges") == 0);
    } else if (std::strcmp(argv[1], "ipv6") == 0) {
        Ipv6Addresses(count, random);
    } else {
        std::fprintf(stderr, "%s: unknown kind '%s'\n", argv[0], argv[1]);
        return 2;
    }
    return std::fflush(stdout) == 0 ? 0 : 1;
}
