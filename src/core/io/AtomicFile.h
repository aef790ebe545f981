#pragma once

#include <string>
#include <string_view>

namespace quendrel {

struct WriteOutcome {
    bool ok = false;
    std::string reason; // the system's reason when !ok, e.g. "No space left on device"
};

// Writes `bytes` to `path`, doing to whatever stands there what the user
// means by "write this file":
// - nothing, or a regular file: `path` ends up either the old file, untouched,
//   or the complete new one. The bytes go to a temporary file in the same
//   directory, which is flushed to disk and renamed over `path`; then the
//   directory is flushed so the rename survives a crash. A replaced file keeps
//   its permission bits, and its owner and group as far as the process may set
//   them. A file with other hard links gets a new inode; the other names keep
//   the old content.
// - a symbolic link (or a chain of them): the file at the end is replaced as
//   above, in its own directory, and the links stay links. A dangling link
//   gets its target created; a loop fails with ELOOP's reason.
// - a character or block device, a FIFO or a socket: written directly, as a
//   shell's redirection would, with no temporary file and no rename.
// - a directory: refused with EISDIR's reason.
// On any failure the temporary file is removed. A process that keeps SIGXFSZ
// at its default dies on a file-size limit before it can report; ignore it to
// get an error instead. SIGPIPE from a FIFO without a reader is held back and
// reported as "Broken pipe".
WriteOutcome WriteFileAtomically(const std::string &path, std::string_view bytes);

} // namespace quendrel
