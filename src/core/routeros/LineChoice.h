#pragma once

#include "routeros/FieldTexts.h"

#include <string>

// The one place that picks a builder: which line, in which syntax, the line
// itself or the one that takes it back. The command line and the window both
// build through here.
namespace quendrel {

// The four console lines of the window's buttons.
enum class ConsoleLine { Queue, Arp, Mac, Nat };

// Legacy: the window's own lines, every field copied byte for byte
// (routeros/LegacyLines.h). V7: the checked and quoted RouterOS v7 lines
// (routeros/V7Lines.h).
enum class LineSyntax { Legacy, V7 };

// The line `line` in `syntax` from `fields`, or with `undo` the v7 line that
// takes it back. Raises what the builder raises: FieldRefused, NotANumber
// (text/Refusals.h); std::invalid_argument for an undo line in the legacy
// syntax, which has none.
std::string BuildConsoleLine(ConsoleLine line, LineSyntax syntax, bool undo, const FieldTexts &fields);

} // namespace quendrel
