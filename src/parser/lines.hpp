#pragma once
// Line and name helpers shared by the parse routes and by skeletons: how a text is cut into lines, how
// many lines a document has, and the slug and stem forms that fqns are built from. Pure: any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::parser {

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
