#pragma once

// gzip and bzip2 data made in memory with zlib and libbz2, for fixtures of
// compressed input.

#include <bzlib.h>
#include <random>
#include <stdexcept>
#include <string>
#include <zlib.h>

namespace quendrel::compressed {

// One gzip member.
inline std::string Gzip(const std::string &data) {
    z_stream stream{};
    if (deflateInit2(&stream, 6, Z_DEFLATED, 16 + MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) {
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

} // namespace quendrel::compressed
