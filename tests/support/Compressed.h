#pragma once

// gzip and bzip2 data made in memory with zlib and libbz2, for fixtures of
// compressed input.

#include <algorithm>
#include <bzlib.h>
#include <cstdint>
#include <random>
#include <stdexcept>
#include <string>
#include <vector>
#include <zlib.h>

namespace quendrel::compressed {

// zlib's deflate of `data`: a gzip member with `windowBits` 16 + 15, raw
// deflate with -15.
inline std::string Deflated(const std::string &data, int level, int windowBits, int strategy) {
    z_stream stream{};
    if (deflateInit2(&stream, level, Z_DEFLATED, windowBits, 8, strategy) != Z_OK) {
        throw std::runtime_error("deflateInit2 failed");
    }
    std::string out(deflateBound(&stream, data.size()) + 32, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data()));
    stream.avail_in = static_cast<uInt>(data.size());
    stream.next_out = reinterpret_cast<Bytef *>(out.data());
    stream.avail_out = static_cast<uInt>(out.size());
    const int status = deflate(&stream, Z_FINISH);
    out.resize(stream.total_out);
    deflateEnd(&stream);
    if (status != Z_STREAM_END) throw std::runtime_error("deflate failed");
    return out;
}

// One gzip member.
inline std::string Gzip(const std::string &data) { return Deflated(data, 6, 16 + MAX_WBITS, Z_DEFAULT_STRATEGY); }

// One bzip2 stream, of blocks of `level` × 100 kB.
inline std::string Bzip2(const std::string &data, int level = 1) {
    std::string out(data.size() + data.size() / 100 + 700, '\0');
    auto size = static_cast<unsigned>(out.size());
    if (BZ2_bzBuffToBuffCompress(out.data(), &size, const_cast<char *>(data.data()), static_cast<unsigned>(data.size()),
                                 level, 0, 0) != BZ_OK) {
        throw std::runtime_error("BZ2_bzBuffToBuffCompress failed");
    }
    out.resize(size);
    return out;
}

// Numbers and spaces that compress about as a table does, so that a
// level-1 bzip2 stream of a few hundred kB has several blocks.
inline std::string TableLikeText(unsigned seed, std::size_t size) {
    std::string text;
    std::mt19937 random(seed);
    while (text.size() < size) text += std::to_string(random() % 100000) + (random() % 7 == 0 ? "\n" : " ");
    text.resize(size);
    return text;
}

// Raw deflate data, as a gzip member holds it, at `level` with `strategy`.
inline std::string Deflate(const std::string &data, int level = 6, int strategy = Z_DEFAULT_STRATEGY) {
    return Deflated(data, level, -MAX_WBITS, strategy);
}

// Where a block of raw deflate data ends, as zlib reads it: the bit after
// its end code, and how many bytes were decoded up to there.
struct BlockEnd {
    std::uint64_t bit;
    std::size_t decoded;
};

// Every block end of `deflated` from bit `startBit` on (the last block's
// included), and what it decodes to, by zlib one block at a time, told the
// bytes that came `before`. Stops at the first error.
inline std::vector<BlockEnd> BlockEnds(const std::string &deflated, std::string *decoded = nullptr,
                                       std::uint64_t startBit = 0, const std::string &before = "") {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) throw std::runtime_error("inflateInit2 failed");
    if (!before.empty()) {
        const std::size_t kept = std::min<std::size_t>(before.size(), 32768);
        inflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(before.data() + before.size() - kept),
                             static_cast<uInt>(kept));
    }
    std::size_t byte = static_cast<std::size_t>(startBit / 8);
    if (const unsigned used = startBit % 8; used != 0 && byte < deflated.size()) {
        inflatePrime(&stream, static_cast<int>(8 - used), static_cast<unsigned char>(deflated[byte]) >> used);
        ++byte;
    }
    byte = std::min(byte, deflated.size());
    std::vector<BlockEnd> ends;
    std::string out;
    std::string piece(1 << 16, '\0');
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(deflated.data() + byte));
    stream.avail_in = static_cast<uInt>(deflated.size() - byte);
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        const int status = inflate(&stream, Z_BLOCK);
        out.append(piece, 0, piece.size() - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const std::uint64_t bit = (byte + std::uint64_t{stream.total_in}) * 8 - (stream.data_type & 7);
        if ((stream.data_type & 128) != 0 && stream.avail_out != 0 && bit > startBit &&
            (ends.empty() || ends.back().bit != bit)) {
            ends.push_back({bit, out.size()});
        }
        if (status == Z_STREAM_END || (stream.avail_in == 0 && stream.avail_out != 0)) break;
    }
    inflateEnd(&stream);
    if (decoded != nullptr) *decoded = out;
    return ends;
}

} // namespace quendrel::compressed
