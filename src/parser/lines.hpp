#pragma once
// The one way this layer cuts a text into lines, shared by skeletons, documents and masking: a cut at each
// line feed, one carriage return before a cut removed, no line for the empty piece after a final line feed
// (so the empty text has none). Views into the text, no copies. Pure: any thread.

#include <cstddef>
#include <optional>
#include <string_view>

namespace zarn::parser {

// The first line of `rest`, which then holds what follows it; none once `rest` is empty. Loop with
// `for (std::string_view rest = text; auto line = next_line(rest);)`.
inline std::optional<std::string_view> next_line(std::string_view& rest) {
  if (rest.empty()) return std::nullopt;
  const size_t feed = rest.find('\n');
  if (feed == std::string_view::npos) {
    const std::string_view last = rest;
    rest = {};
    return last;
  }
  std::string_view line = rest.substr(0, feed);
  if (line.ends_with('\r')) line.remove_suffix(1);
  rest.remove_prefix(feed + 1);
  return line;
}

inline size_t line_count(std::string_view text) {
  size_t count = 0;
  for (char c : text) count += c == '\n';
  return count + (!text.empty() && !text.ends_with('\n'));
}

}  // namespace zarn::parser
