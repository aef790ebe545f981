#pragma once

// Names and addresses that appear in several places (window caption, About
// text, home-page command, first line of the stored route script). The route
// script in resources/cnc.rsc carries kHomePage in its first line; a test keeps
// the two in step.
namespace quendrel {

inline constexpr const char *kMakerName = "Talmira";
inline constexpr const char *kProgramName = "Quendrel";
inline constexpr const char *kHomePage = "http://www.talmira.example";
inline constexpr const char *kAuthorContact = "talmira@talmira.example";
inline constexpr const char *kVersion = "1.0.0";

} // namespace quendrel
