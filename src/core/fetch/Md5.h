#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// MD5 (RFC 1321), only to compare a download with the checksum its
// publisher puts beside it; it proves nothing against a forger.
namespace quendrel::fetch {

class Md5 {
public:
    Md5() noexcept;
    void Add(const void *data, std::size_t size) noexcept;
    void Add(std::string_view bytes) noexcept { Add(bytes.data(), bytes.size()); }
    // The digest in lower-case hexadecimal; the object is spent after it.
    std::string HexDigest() noexcept;

private:
    void Block(const unsigned char *block) noexcept;

    std::array<std::uint32_t, 4> state_;
    std::array<unsigned char, 64> pending_{};
    std::size_t pendingSize_ = 0;
    std::uint64_t length_ = 0; // bytes added
};

// The digest a publisher's ".md5" file gives, in lower case: the one run of
// 32 hexadecimal digits in "MD5 (name) = hex" or "hex  name"; "" when there
// is none.
std::string Md5FromChecksumFile(std::string_view text);

} // namespace quendrel::fetch
