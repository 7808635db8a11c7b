#pragma once
// The one way this layer cuts a text into lines, shared by skeletons, documents, masking and the parse
// routes (a cut at each line feed, one carriage return before a cut removed, no line for the empty piece
// after a final line feed, so the empty text has none), and the slug and stem forms that fqns are built
// from. Views into the text, no copies. Pure: any thread.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// The text cut at each line feed, one carriage return before a cut removed; the empty piece after a final
// line feed is not a line.
std::vector<std::string_view> split_lines(std::string_view text);
// The number of lines, at least 1.
uint32_t document_end(std::string_view text);
// The text up to its first line feed, without a carriage return just before it.
std::string_view first_line(std::string_view text);

// ASCII letters and digits lower-cased, other alphanumeric characters kept, everything else "-"; then "-"
// removed at both ends and the result cut to 64 characters.
std::string slug(std::string_view text);
// The file name without its last "." and what follows; a name whose only "." leads is its own stem, and a
// path without a file name is used whole.
std::string_view file_stem(std::string_view path);
// The last component of a "/" separated path; the whole path when it has none.
std::string_view file_name(std::string_view path);

}  // namespace zarn::parser
