#pragma once
// Word tests on query texts and paths that the index, the parser, agent memory and the context pipeline
// share: whether a query is short, whether a path is test code, whether a word occurs whole in a text; and
// how much of a question is searched. Pure functions of their arguments; any thread may call them.

#include <cstddef>
#include <string>
#include <string_view>

namespace zarn::utils {

// The most of a question, a task or a prompt that is searched or analysed: a 200-line log is a fifth of it.
// Past it the work grows faster than the text (SQLite's time for a match text with the square of its terms:
// a pasted megabyte took a minute) and adds nothing that the head does not already say.
inline constexpr size_t kMaxSearchedBytes = 64 * 1024;

// The text up to `kMaxSearchedBytes`, cut after its last whole word there (on a character boundary when a
// single word runs past the limit); the text itself when it is not longer.
std::string_view searched_part(std::string_view text);

// Fewer than 26 words, a word being any run of characters that are not Unicode white space.
bool is_short_query(std::string_view text);

// Whether a path (components separated by '/') names test code: a test folder on the way, or a file name
// marked as a test or spec. Compared after full Unicode lower-casing.
bool is_test_file(std::string_view path);

// Whether `word` equals, regardless of ASCII case, a whole run of word characters in `text`: ASCII letters
// and digits, '_', and Unicode letters and numbers. An empty word, or one that holds a separator, never does.
bool contains_word(std::string_view word, std::string_view text);

// `word` unchanged when it is empty or every character is a Unicode letter or digit or one of ".", "_",
// "-", "/"; otherwise between single quotes, each "'" inside written as "'\''". Safe to paste into a shell
// whatever `word` holds.
std::string shell_quote(std::string_view word);

}  // namespace zarn::utils
