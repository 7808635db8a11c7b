#pragma once
// The call expressions of a function's text, for a server that does not serve outgoing calls: every
// identifier followed by "(", outside comments and strings, less the control words that take parentheses.
// Pure; any thread.

#include <cstdint>
#include <string_view>
#include <vector>

namespace zarn::bench::callgraph {

struct TextPosition {
  int64_t line = 0;       // zero-based, as the protocol counts
  int64_t character = 0;  // bytes, which equal UTF-16 units on the ASCII identifiers asked about
};

// In `lines`, from (first_line, first_character) to the end of `last_line`.
std::vector<TextPosition> call_expressions(const std::vector<std::string_view>& lines, TextPosition from,
                                           int64_t last_line, bool hash_comments);

}  // namespace zarn::bench::callgraph
