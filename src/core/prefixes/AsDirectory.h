#pragma once

// TEMPORARY stand-in, replaced at merge by the AS-names directory built
// alongside: an empty directory, so that the lists builder compiles alone.
namespace quendrel::prefixes {

class AsDirectory {};

} // namespace quendrel::prefixes
