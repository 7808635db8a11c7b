#pragma once
// `zarn answer SYMBOLS... [--callers N] [--ext EXT]... [--under PREFIX] [--require-all]` answers a text
// search for identifiers from the index: where each is defined and who calls its first definitions. It
// stands in front of a real search and exits with 5 when it has nothing confident to say, so that
// `answer ... || grep ...` falls through. Reads the index, writes nothing. Main thread of the command line.

#include <string>
#include <string_view>
#include <vector>

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Whether the text after the last "." of the path (the whole path without one) equals one of the patterns
// with their leading "*" and then leading "." removed, ignoring ASCII case. False for no patterns.
bool extension_matches_any(const std::vector<std::string>& patterns, std::string_view path);

// The exit status: 0 after the answer, 5 with nothing printed when nothing (or, with `--require-all`, not
// every name looked up) is answered. Never fails.
int answer(const Answer& command);

}  // namespace zarn::main::commands
