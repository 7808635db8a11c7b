#pragma once
// The patterns of LIKE ... ESCAPE '\' tests that take a text as it stands: "%", "_" and the escape character
// itself lose their wildcard meaning, so that a question, a path or a name never widens the match. Every
// pattern built from such a text goes through here. Any thread.

#include <string>
#include <string_view>

namespace zarn::db {

// `text` with each "%", "_" and "\" escaped, to be put between the wildcards a caller means.
std::string like_escaped(std::string_view text);
// "%text%": the texts that hold `text`.
std::string like_contains(std::string_view text);
// "text%": the texts that begin with `text`.
std::string like_prefix(std::string_view text);

}  // namespace zarn::db
