#pragma once

// Small data files of each kind a named source serves.

#include "Compressed.h"
#include "MrtBytes.h"
#include "fetch/Md5.h"

#include <ctime>
#include <string>

namespace quendrel::fetch_test {

// Registry statistics whose counts agree: two Chinese IPv4 blocks.
inline std::string RirStatistics() {
    return "2|apnic|20261212|3|19830613|20261211|+1000\n"
           "apnic|*|asn|*|1|summary\n"
           "apnic|*|ipv4|*|2|summary\n"
           "apnic|CN|asn|4134|1|20020101|allocated\n"
           "apnic|CN|ipv4|1.0.1.0|256|20110414|allocated\n"
           "apnic|CN|ipv4|1.0.2.0|512|20110414|allocated\n";
}

// The same with its last record gone: the counts no longer agree.
inline std::string RirStatisticsShort() {
    const std::string whole = RirStatistics();
    return whole.substr(0, whole.rfind("apnic|CN"));
}

inline std::string Md5Of(const std::string &bytes) {
    fetch::Md5 digest;
    digest.Add(bytes);
    return digest.HexDigest();
}

// Two MRT records; what they hold does not matter to the fetcher.
inline std::string MrtTable() {
    return mrt_bytes::Record(13, 1, std::string(12, '\0')) + mrt_bytes::Record(13, 2, std::string(20, '\1'));
}

// "YYYY.MM" of the month `monthsBack` before the current one (UTC).
inline std::string MonthFolder(int monthsBack) {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    gmtime_r(&now, &parts);
    int month = parts.tm_year * 12 + parts.tm_mon - monthsBack;
    char text[32];
    std::snprintf(text, sizeof text, "%04d.%02d", month / 12 + 1900, month % 12 + 1);
    return text;
}

// "YYYYMMDD" of a day in that month.
inline std::string DayIn(int monthsBack, int day) {
    std::string folder = MonthFolder(monthsBack);
    folder.erase(4, 1);
    char text[8];
    std::snprintf(text, sizeof text, "%02d", day);
    return folder + text;
}

} // namespace quendrel::fetch_test
