#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quendrel::bench {

// The least any builder can do: one allocation of the line's size and a copy
// of each piece into it. Kept out of line, as the builders are, so neither
// side gains from inlining.
std::string Concatenate(std::initializer_list<std::string_view> pieces);

} // namespace quendrel::bench
