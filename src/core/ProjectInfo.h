#pragma once

#include "ProjectVersion.h"

// Names and addresses that appear in several places (window caption, About
// text, home-page command, first line of the stored route script). The route
// script in resources/cnc.rsc carries kHomePage in its first line; a test keeps
// the two in step.
namespace quendrel {

inline constexpr const char *kMakerName = "Talmira";
inline constexpr const char *kProgramName = "Quendrel";
inline constexpr const char *kHomePage = "http://www.talmira.example";
inline constexpr const char *kAuthorContact = "talmira@talmira.example";
// One version for the programs, the .deb and the AppStream metadata: the
// CMake project's.
inline constexpr const char *kVersion = kProjectVersion;

} // namespace quendrel
