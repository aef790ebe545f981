#pragma once

// Lays out MRT records and BGP path attributes byte by byte, big-endian, as
// RFC 6396, 8050, 4271 and 6793 describe them, for fixtures that a test
// writes itself.

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace quendrel::mrt_bytes {

inline void Put16(std::string &out, std::uint32_t value) {
    out += static_cast<char>((value >> 8) & 0xFF);
    out += static_cast<char>(value & 0xFF);
}
inline void Put32(std::string &out, std::uint32_t value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// A record: the common header, then `message`.
inline std::string Record(std::uint16_t type, std::uint16_t subtype, const std::string &message,
                          std::uint32_t time = 1765526400) {
    std::string out;
    Put32(out, time);
    Put16(out, type);
    Put16(out, subtype);
    Put32(out, static_cast<std::uint32_t>(message.size()));
    return out + message;
}

enum Segment : std::uint8_t { kAsSet = 1, kAsSequence = 2, kConfedSequence = 3 };
using Path = std::vector<std::pair<Segment, std::vector<std::uint32_t>>>;

// AS_PATH (type 2) with `asSize`-byte numbers, or AS4_PATH (type 17).
inline std::string PathAttribute(const Path &path, int asSize = 4, std::uint8_t type = 2) {
    std::string value;
    for (const auto &[segment, ases] : path) {
        value += static_cast<char>(segment);
        value += static_cast<char>(ases.size());
        for (const std::uint32_t as : ases) asSize == 4 ? Put32(value, as) : Put16(value, as);
    }
    std::string out;
    // Extended length for long values, as speakers do.
    const bool extended = value.size() > 255;
    out += static_cast<char>(extended ? 0x50 : 0x40);
    out += static_cast<char>(type);
    if (extended) {
        Put16(out, static_cast<std::uint32_t>(value.size()));
    } else {
        out += static_cast<char>(value.size());
    }
    return out + value;
}

// ORIGIN IGP, the attribute every route carries before its path.
inline std::string OriginAttribute() { return std::string("\x40\x01\x01\x00", 4); }

struct Peer {
    std::string address; // 4 or 16 bytes
    std::uint32_t as = 0;
    bool as4 = true;
};

inline std::string PeerIndexTable(const std::vector<Peer> &peers, const std::string &view = "") {
    std::string message;
    Put32(message, 0xC0000201);
    Put16(message, static_cast<std::uint32_t>(view.size()));
    message += view;
    Put16(message, static_cast<std::uint32_t>(peers.size()));
    for (const auto &peer : peers) {
        message += static_cast<char>((peer.address.size() == 16 ? 0x01 : 0) | (peer.as4 ? 0x02 : 0));
        Put32(message, 0x0A000001);
        message += peer.address;
        peer.as4 ? Put32(message, peer.as) : Put16(message, peer.as);
    }
    return Record(13, 1, message);
}

struct RibEntry {
    std::uint16_t peer = 0;
    std::string attributes;
    std::uint32_t pathId = 1; // written in ADD-PATH subtypes only
};

// A TABLE_DUMP_V2 RIB record of `subtype`; `prefix` holds the whole address,
// of which only the significant bytes are written.
inline std::string RibRecord(std::uint16_t subtype, const std::string &prefix, int length,
                             const std::vector<RibEntry> &entries, std::uint32_t sequence = 0) {
    const bool addPath = subtype >= 8;
    std::string message;
    Put32(message, sequence);
    message += static_cast<char>(length);
    message += prefix.substr(0, static_cast<std::size_t>(length + 7) / 8);
    Put16(message, static_cast<std::uint32_t>(entries.size()));
    for (const auto &entry : entries) {
        Put16(message, entry.peer);
        Put32(message, 1765500000);
        if (addPath) Put32(message, entry.pathId);
        Put16(message, static_cast<std::uint32_t>(entry.attributes.size()));
        message += entry.attributes;
    }
    return Record(13, subtype, message);
}

// A TABLE_DUMP route (2-byte AS numbers); `prefix` and `peer` both 4 or both
// 16 bytes.
inline std::string TableDumpRecord(const std::string &prefix, int length, const std::string &peer,
                                   std::uint16_t peerAs, const std::string &attributes) {
    std::string message;
    Put16(message, 0);
    Put16(message, 0);
    message += prefix;
    message += static_cast<char>(length);
    message += '\x01';
    Put32(message, 1765500000);
    message += peer;
    Put16(message, peerAs);
    Put16(message, static_cast<std::uint32_t>(attributes.size()));
    message += attributes;
    return Record(12, prefix.size() == 16 ? 2 : 1, message);
}

inline std::string Ipv4(std::uint8_t a, std::uint8_t b, std::uint8_t c, std::uint8_t d) {
    return {static_cast<char>(a), static_cast<char>(b), static_cast<char>(c), static_cast<char>(d)};
}
// An IPv6 address from its first two groups, the rest zero.
inline std::string Ipv6(std::uint16_t first, std::uint16_t second) {
    std::string out;
    Put16(out, first);
    Put16(out, second);
    return out + std::string(12, '\0');
}

} // namespace quendrel::mrt_bytes

namespace quendrel::mrt_bytes {

// `records` with the sequence numbers a dumper writes: the RIB records after
// each peer table numbered from 0, the TABLE_DUMP records of the data from 0.
inline std::string SequenceNumbered(std::string records) {
    std::uint32_t rib = 0;
    std::uint32_t tableDump = 0;
    for (std::size_t at = 0; at + 12 <= records.size();) {
        const auto byte = [&](std::size_t i) { return static_cast<std::uint32_t>(static_cast<unsigned char>(records[i])); };
        const std::uint32_t type = (byte(at + 4) << 8) | byte(at + 5);
        const std::uint32_t subtype = (byte(at + 6) << 8) | byte(at + 7);
        const std::uint32_t length = (byte(at + 8) << 24) | (byte(at + 9) << 16) | (byte(at + 10) << 8) | byte(at + 11);
        std::string number;
        if (type == 13 && subtype == 1) {
            rib = 0;
        } else if (type == 13 && subtype != 7 && length >= 4) {
            Put32(number, rib++);
            records.replace(at + 12, 4, number);
        } else if (type == 12 && length >= 4) {
            Put16(number, tableDump++);
            records.replace(at + 14, 2, number);
        }
        at += 12 + length;
    }
    return records;
}

} // namespace quendrel::mrt_bytes
