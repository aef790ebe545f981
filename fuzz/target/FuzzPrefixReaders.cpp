// libFuzzer target over the readers of prefix data: each input is a file,
// read once as a source (an RIR statistics file, an AS-names list or a plain
// list, told by its first line) and once as an exclude list (always a plain
// list). Each reading must end in one of two ways:
//  - read: every CR was part of a CR LF, no NUL, and no more address ranges
//    than lines, each with its first address at or below its last;
//  - refused with BadInput, or IncompleteRequest for what reads as a BGP
//    table (no origin AS is chosen here): a message of printable ASCII only,
//    starting with the file's name, so that no input byte reaches the
//    terminal raw.
// Anything else (a crash, another exception, a hang, memory out of
// proportion) is a finding.

#include "reading/InputLines.h"
#include "sources/AsDirectory.h"
#include "sources/PrefixSources.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

using namespace quendrel::addresses;

using namespace quendrel::prefixes;

namespace {

void Require(bool holds, std::string_view what) {
    if (holds) return;
    std::fprintf(stderr, "check failed: %.*s\n", static_cast<int>(what.size()), what.data());
    std::abort();
}

// One in-memory file for every input, named through /proc so that the
// readers open it as they open any file.
class InputFile {
public:
    InputFile() : fd_(::memfd_create("prefix-input", 0)) {
        Require(fd_ >= 0, "memfd_create");
        name_ = "/proc/self/fd/" + std::to_string(fd_);
    }
    void Hold(const std::uint8_t *data, std::size_t size) {
        Require(::ftruncate(fd_, 0) == 0, "ftruncate");
        for (std::size_t done = 0; done < size;) {
            const ssize_t wrote = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            Require(wrote > 0, "pwrite");
            done += static_cast<std::size_t>(wrote);
        }
    }
    const std::string &Name() const { return name_; }

private:
    int fd_;
    std::string name_;
};

std::size_t LineCount(std::string_view bytes) {
    std::size_t lines = 1;
    for (const char c : bytes) lines += c == '\n' ? 1 : 0;
    return lines;
}

// Whether every CR is followed by LF and no byte is NUL: what a text the
// readers accept must be.
bool CleanLineEnds(std::string_view bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        if (bytes[i] == '\0') return false;
        if (bytes[i] == '\r' && (i + 1 == bytes.size() || bytes[i + 1] != '\n')) return false;
    }
    return true;
}

void CheckRefusal(const std::string &message, const std::string &name) {
    Require(message.starts_with(name) || message.starts_with("'" + name + "'"),
            "the message does not start with the file's name: " + message);
    for (const char c : message) {
        const auto byte = static_cast<unsigned char>(c);
        Require(byte >= 0x20 && byte < 0x7F, "a byte that is not printable ASCII in the message: " + message);
    }
}

// gzip and bzip2 data are read decompressed, so what the file's own bytes
// say about its lines does not hold for them.
bool Compressed(std::string_view bytes) { return bytes.starts_with("\x1f\x8b") || bytes.starts_with("BZh"); }

void CheckRead(const AddressSet &set, std::string_view bytes) {
    if (Compressed(bytes)) return;
    Require(bytes.ends_with('\n'), "a source without data, or with a last line without its line end, was read");
    std::string_view body = bytes;
    Require(CleanLineEnds(body), "a file with a lone CR or a NUL was read");
    Require(set.ipv4.size() + set.ipv6.size() <= LineCount(bytes), "more address ranges than lines");
    for (const auto &interval : set.ipv4) Require(interval.first <= interval.last, "an IPv4 range ends below its start");
    for (const auto &interval : set.ipv6) Require(interval.first <= interval.last, "an IPv6 range ends below its start");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
    static InputFile file;
    file.Hold(data, size);
    const std::string_view bytes(reinterpret_cast<const char *>(data), size);
    const RirSelection selection{{"CN", "JP"}, {"allocated", "assigned", "available", "reserved"}, {true, true}};

    AddressSet set;
    AsDirectory directory;
    try {
        const SourceSummary summary = ReadPrefixSource(file.Name(), selection, set, nullptr, &directory);
        Require(Compressed(bytes) || directory.Named().size() <= LineCount(bytes), "more AS names than lines");
        CheckRead(set, bytes);
        Require(Compressed(bytes) || summary.recordsTaken <= LineCount(bytes), "more records taken than lines");
    } catch (const quendrel::BadInput &error) {
        CheckRefusal(error.what(), file.Name());
    } catch (const quendrel::IncompleteRequest &error) {
        // A BGP table read without origin ASes to choose.
        CheckRefusal(error.what(), file.Name());
    }

    AddressSet excluded;
    try {
        ReadPlainList(file.Name(), {true, true}, excluded);
        CheckRead(excluded, bytes);
    } catch (const quendrel::BadInput &error) {
        CheckRefusal(error.what(), file.Name());
    }
    return 0;
}
