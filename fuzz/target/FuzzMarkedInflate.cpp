// libFuzzer target over deflate blocks decoded from the middle of a stream
// without their history. The input's bytes, after four bytes of settings,
// are compressed by zlib (level and strategy from the first); decoded from
// a block end zlib reports (the second byte picks it), the rest must come
// out exactly, its markers resolved from the bytes before. Then one bit
// (the third and fourth bytes) is flipped: whatever the decoder then calls
// whole blocks, zlib, started at the same bit with the same history, must
// decode to the same bytes and end at the same bit. A crash, a leak or
// undefined behaviour is a finding too.

#include "Compressed.h"
#include "io/MarkedInflate.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>
#include <zlib.h>

using namespace quendrel;
using io::deflate::kHistorySize;
using io::deflate::kMarkerBase;
using io::deflate::MarkedInflate;
using io::deflate::MarkedRun;

namespace {

// zlib from `bit` of `data`, told the bytes before it, up to `endBit`: what
// it decodes there, or nullptr-like failure as false.
bool ZlibFrom(const std::string &data, std::uint64_t bit, const std::string &before, std::uint64_t endBit,
              std::string &out) {
    z_stream stream{};
    if (inflateInit2(&stream, -MAX_WBITS) != Z_OK) std::abort();
    if (!before.empty()) {
        const std::size_t kept = std::min(before.size(), kHistorySize);
        inflateSetDictionary(&stream, reinterpret_cast<const Bytef *>(before.data() + before.size() - kept),
                             static_cast<uInt>(kept));
    }
    std::size_t byte = bit / 8;
    if (const unsigned used = bit % 8; used != 0) {
        inflatePrime(&stream, static_cast<int>(8 - used), static_cast<unsigned char>(data[byte]) >> used);
        ++byte;
    }
    stream.next_in = reinterpret_cast<Bytef *>(const_cast<char *>(data.data() + byte));
    stream.avail_in = static_cast<uInt>(data.size() - byte);
    std::string piece(1 << 16, '\0');
    bool reached = false;
    for (;;) {
        stream.next_out = reinterpret_cast<Bytef *>(piece.data());
        stream.avail_out = static_cast<uInt>(piece.size());
        const int status = inflate(&stream, Z_BLOCK);
        out.append(piece, 0, piece.size() - stream.avail_out);
        if (status != Z_OK && status != Z_STREAM_END) break;
        const std::uint64_t at = (byte + stream.total_in) * 8 - (stream.data_type & 7);
        if ((stream.data_type & 128) != 0 && at == endBit) {
            reached = true;
            break;
        }
        if (at > endBit || status == Z_STREAM_END || (stream.avail_in == 0 && stream.avail_out != 0)) break;
    }
    inflateEnd(&stream);
    return reached;
}

std::string Resolved(const MarkedInflate &decoder, const MarkedRun &run, const std::string &before) {
    std::string history(kHistorySize, '\0');
    const std::size_t known = std::min(before.size(), kHistorySize);
    history.replace(kHistorySize - known, known, before, before.size() - known, known);
    io::deflate::MarkerMeanings meanings;
    meanings.SetHistory(reinterpret_cast<const std::uint8_t *>(history.data()));
    std::string out(run.produced, '\0');
    meanings.Resolve(decoder.Symbols(), run.produced, reinterpret_cast<std::uint8_t *>(out.data()));
    return out;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    if (size < 4) return 0;
    static const int strategies[] = {Z_DEFAULT_STRATEGY, Z_FILTERED, Z_HUFFMAN_ONLY, Z_RLE, Z_FIXED};
    const int level = data[0] % 10;
    const int strategy = strategies[(data[0] / 10) % 5];
    const std::string text(reinterpret_cast<const char *>(data + 4), size - 4);
    const std::string deflated = compressed::Deflate(text, level, strategy);
    const std::vector<compressed::BlockEnd> ends = compressed::BlockEnds(deflated);

    // From the start, or from a block end before the last.
    compressed::BlockEnd start{0, 0};
    if (ends.size() > 1 && data[1] != 0) start = ends[data[1] % (ends.size() - 1)];
    const std::string before = text.substr(0, start.decoded);
    const auto *bytes = reinterpret_cast<const std::uint8_t *>(deflated.data());
    MarkedInflate decoder(text.size() + 1);
    const MarkedRun run = decoder.Decode(bytes, deflated.size(), start.bit);
    if (run.end != MarkedRun::End::FinalBlock) std::abort();
    if (Resolved(decoder, run, before) != text.substr(start.decoded)) std::abort();

    std::string flipped = deflated;
    if (flipped.empty()) return 0;
    const std::size_t bit = (data[2] | data[3] << 8) % (flipped.size() * 8);
    flipped[bit / 8] = static_cast<char>(flipped[bit / 8] ^ (1 << (bit % 8)));
    const MarkedRun damaged =
        decoder.Decode(reinterpret_cast<const std::uint8_t *>(flipped.data()), flipped.size(), start.bit);
    io::deflate::FindBlockStart(reinterpret_cast<const std::uint8_t *>(flipped.data()), flipped.size(), 0,
                                flipped.size() * 8);
    if (damaged.end == MarkedRun::End::Declined) return 0;
    // A copy from before the stream's start names no byte zlib has; the
    // reader never takes a stretch so close to its member's start.
    const std::size_t missing = before.size() < kHistorySize ? kHistorySize - before.size() : 0;
    for (std::size_t i = 0; i < damaged.produced; ++i) {
        const std::uint16_t symbol = decoder.Symbols()[i];
        if (symbol >= kMarkerBase && symbol - kMarkerBase < missing) return 0;
    }
    std::string expected;
    if (!ZlibFrom(flipped, start.bit, before, damaged.endBit, expected)) std::abort();
    if (expected != Resolved(decoder, damaged, before)) std::abort();
    return 0;
}
