#pragma once
// The words that choose a skeleton's level, the same for the command line and the daemon's skeleton
// requests. Pure; any thread.

#include <string_view>

#include "parser/skeleton.hpp"

namespace zarn::parser::skeleton {

// Exactly "detailed" or "minimal" (case-sensitive, untrimmed); every other word, the empty one included, is
// `Standard`.
DetailLevel parse_detail_level(std::string_view word);

}  // namespace zarn::parser::skeleton
