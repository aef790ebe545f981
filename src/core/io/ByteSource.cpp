#include "io/ByteSource.h"

#include "text/FileNameText.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <utility>

namespace quendrel::io {

namespace {

constexpr std::size_t kInputSize = 1 << 18;

const char *const kCutShort = "the file is cut short (a download that did not finish?)";

} // namespace

std::string_view CompressionName(Compression compression) noexcept {
    switch (compression) {
    case Compression::Gzip:
        return "gzip";
    case Compression::Bzip2:
        return "bzip2";
    case Compression::None:
        break;
    }
    return "";
}

ByteSource::ByteSource(const std::string &name, io::BuildProgress *progress)
    : displayName_(name == "-" ? std::string("standard input") : FileNameForMessage(name)), progress_(progress),
      input_(new unsigned char[kInputSize]) {
    if (name == "-") {
        fd_ = STDIN_FILENO;
        return;
    }
    do {
        fd_ = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
    } while (fd_ < 0 && errno == EINTR);
    if (fd_ < 0) {
        throw ReadError("cannot read '" + displayName_ + "'", std::strerror(errno), displayName_,
                        {RefusalReason::CannotOpen, {}, {}, errno});
    }
    ownsFd_ = true;
}

ByteSource::ByteSource(int fd, std::string displayName)
    : displayName_(std::move(displayName)), fd_(fd), input_(new unsigned char[kInputSize]) {}

ByteSource::~ByteSource() {
    EndDecoder();
    if (ownsFd_) ::close(fd_);
}

void ByteSource::Fail(const std::string &reason, RefusalCause cause) const {
    throw ReadError(displayName_, reason, displayName_, std::move(cause));
}

void ByteSource::EndDecoder() noexcept {
    if (!decoderReady_) return;
    if (kind_ == Compression::Gzip) inflateEnd(&zlib_);
    if (kind_ == Compression::Bzip2) BZ2_bzDecompressEnd(&bzip_);
    decoderReady_ = false;
}

// Reads more of the file after what is still unused; false at its end.
bool ByteSource::FillInput() {
    if (inputEnded_) return false;
    if (inputBegin_ > 0) {
        std::memmove(input_.get(), input_.get() + inputBegin_, inputEnd_ - inputBegin_);
        inputEnd_ -= inputBegin_;
        inputBegin_ = 0;
    }
    if (inputEnd_ == kInputSize) return true;
    for (;;) {
        if (progress_ != nullptr && progress_->cancelled.load(std::memory_order_relaxed)) {
            throw io::BuildCancelled();
        }
        const ssize_t got = ::read(fd_, input_.get() + inputEnd_, kInputSize - inputEnd_);
        if (got > 0) {
            inputEnd_ += static_cast<std::size_t>(got);
            if (progress_ != nullptr) progress_->bytesRead.fetch_add(static_cast<std::uint64_t>(got), std::memory_order_relaxed);
            return true;
        }
        if (got == 0) {
            inputEnded_ = true;
            return false;
        }
        if (errno != EINTR) {
            throw ReadError("cannot read '" + displayName_ + "'", std::strerror(errno), displayName_,
                            {RefusalReason::CannotRead, {}, {}, errno});
        }
    }
}

void ByteSource::Detect() {
    detected_ = true;
    while (inputEnd_ - inputBegin_ < 3 && FillInput()) {
    }
    const unsigned char *head = input_.get() + inputBegin_;
    const std::size_t have = inputEnd_ - inputBegin_;
    if (have >= 2 && head[0] == 0x1f && head[1] == 0x8b) {
        kind_ = Compression::Gzip;
    } else if (have >= 3 && head[0] == 'B' && head[1] == 'Z' && head[2] == 'h') {
        kind_ = Compression::Bzip2;
    }
}

Compression ByteSource::Kind() {
    if (!detected_) Detect();
    return kind_;
}

std::string_view ByteSource::Peek(std::size_t size) {
    while (peeked_.size() - peekedUsed_ < size) {
        const std::size_t had = peeked_.size();
        peeked_.resize(peekedUsed_ + size);
        const std::size_t got = ReadDecompressed(peeked_.data() + had, peeked_.size() - had);
        peeked_.resize(had + got);
        if (got == 0) break;
    }
    return std::string_view(peeked_).substr(peekedUsed_, size);
}

std::size_t ByteSource::Read(char *out, std::size_t size) {
    if (peekedUsed_ < peeked_.size()) {
        const std::size_t taken = std::min(size, peeked_.size() - peekedUsed_);
        std::memcpy(out, peeked_.data() + peekedUsed_, taken);
        peekedUsed_ += taken;
        if (peekedUsed_ == peeked_.size()) {
            peeked_.clear();
            peekedUsed_ = 0;
        }
        return taken;
    }
    return ReadDecompressed(out, size);
}

std::size_t ByteSource::ReadDecompressed(char *out, std::size_t size) {
    if (size == 0) return 0;
    if (!detected_) Detect();
    switch (kind_) {
    case Compression::Gzip:
        return Inflate(out, size);
    case Compression::Bzip2:
        return Bunzip(out, size);
    case Compression::None:
        break;
    }
    if (inputBegin_ == inputEnd_ && !FillInput()) return 0;
    const std::size_t taken = std::min(size, inputEnd_ - inputBegin_);
    std::memcpy(out, input_.get() + inputBegin_, taken);
    inputBegin_ += taken;
    return taken;
}

// After the end of a member or stream only the end of the file or another
// one may come: other bytes are damage or something appended, never a cut.
void ByteSource::CheckNextStream(std::string_view magic, std::string_view format) {
    while (inputEnd_ - inputBegin_ < magic.size() && FillInput()) {
    }
    const std::size_t have = inputEnd_ - inputBegin_;
    if (have == 0) return;
    if (have < magic.size() || std::memcmp(input_.get() + inputBegin_, magic.data(), magic.size()) != 0) {
        Fail("bytes that are not " + std::string(format) + " data follow the end of the " + std::string(format) +
             " data (a damaged file, or something appended to it)",
             {RefusalReason::BytesAfterCompressedData, {}, {std::string(format)}});
    }
}

std::size_t ByteSource::Inflate(char *out, std::size_t size) {
    const auto room = static_cast<uInt>(std::min<std::size_t>(size, UINT_MAX));
    for (;;) {
        if (!inStream_ && streamEnded_) CheckNextStream("\x1f\x8b", "gzip");
        if (inputBegin_ == inputEnd_ && !FillInput()) {
            if (inStream_) {
                Fail("the gzip data ends before its end marker: " + std::string(kCutShort),
                     {RefusalReason::CompressedDataCutShort, {}, {"gzip"}});
            }
            return 0;
        }
        if (!decoderReady_) {
            zlib_ = z_stream{};
            // 16 + window bits: gzip wrapping only.
            if (inflateInit2(&zlib_, 16 + MAX_WBITS) != Z_OK) {
                Fail("cannot start the gzip decoder", {RefusalReason::DecoderFailed, {}, {"gzip"}});
            }
            decoderReady_ = true;
        }
        inStream_ = true;
        zlib_.next_in = input_.get() + inputBegin_;
        zlib_.avail_in = static_cast<uInt>(inputEnd_ - inputBegin_);
        zlib_.next_out = reinterpret_cast<Bytef *>(out);
        zlib_.avail_out = room;
        const int status = inflate(&zlib_, Z_NO_FLUSH);
        inputBegin_ = inputEnd_ - zlib_.avail_in;
        const std::size_t produced = room - zlib_.avail_out;
        if (status == Z_STREAM_END) {
            // Another member may follow; only the end of the file ends the data.
            inStream_ = false;
            streamEnded_ = true;
            if (inflateReset(&zlib_) != Z_OK) {
                Fail("cannot restart the gzip decoder", {RefusalReason::DecoderFailed, {}, {"gzip"}});
            }
        } else if (status != Z_OK && status != Z_BUF_ERROR) {
            Fail(std::string("the gzip data is damaged (") + (zlib_.msg != nullptr ? zlib_.msg : "unknown error") + ")",
                 {RefusalReason::CompressedDataDamaged, {}, {"gzip"}});
        }
        if (produced > 0) return produced;
    }
}

std::size_t ByteSource::Bunzip(char *out, std::size_t size) {
    const auto room = static_cast<unsigned>(std::min<std::size_t>(size, UINT_MAX));
    for (;;) {
        if (!inStream_ && streamEnded_) CheckNextStream("BZh", "bzip2");
        if (inputBegin_ == inputEnd_ && !FillInput()) {
            if (inStream_) {
                Fail("the bzip2 data ends before its end marker: " + std::string(kCutShort),
                     {RefusalReason::CompressedDataCutShort, {}, {"bzip2"}});
            }
            return 0;
        }
        if (!decoderReady_) {
            bzip_ = bz_stream{};
            if (BZ2_bzDecompressInit(&bzip_, 0, 0) != BZ_OK) {
                Fail("cannot start the bzip2 decoder", {RefusalReason::DecoderFailed, {}, {"bzip2"}});
            }
            decoderReady_ = true;
        }
        inStream_ = true;
        bzip_.next_in = reinterpret_cast<char *>(input_.get() + inputBegin_);
        bzip_.avail_in = static_cast<unsigned>(inputEnd_ - inputBegin_);
        bzip_.next_out = out;
        bzip_.avail_out = room;
        const int status = BZ2_bzDecompress(&bzip_);
        inputBegin_ = inputEnd_ - bzip_.avail_in;
        const std::size_t produced = room - bzip_.avail_out;
        if (status == BZ_STREAM_END) {
            // Parallel compressors write one stream per block; the next one
            // starts a decoder of its own.
            inStream_ = false;
            streamEnded_ = true;
            EndDecoder();
        } else if (status != BZ_OK) {
            Fail(status == BZ_DATA_ERROR_MAGIC ? "the bzip2 data is damaged (a stream does not start with its signature)"
                                               : "the bzip2 data is damaged (a block fails its check)",
                 {RefusalReason::CompressedDataDamaged, {}, {"bzip2"}});
        }
        if (produced > 0) return produced;
    }
}

} // namespace quendrel::io
