#pragma once
// Word tests on query texts and paths that the index, the parser, agent memory and the context pipeline
// share: whether a query is short, whether a path is test code, whether a word occurs whole in a text. Pure
// functions of their arguments; any thread may call them.

#include <string>
#include <string_view>

namespace zarn::utils {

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
