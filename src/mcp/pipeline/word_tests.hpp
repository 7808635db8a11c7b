#pragma once
// The word and score tests that decide what of a search becomes a capsule's pivots: the words of a query,
// whether a name is a plain lower-case word (an English word more than an identifier), and the score floor
// a hit must reach. The tests on paths and whole words live in utils (`utils::is_test_file`,
// `utils::contains_word`), since the index uses them too. Pure functions; any thread.

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zarn::mcp::pipeline {

// At least 8 bytes, no '_', only Unicode letters and numbers, and no upper-case character: "authentication"
// and "widgets2024", not "getUser", "user_name" or "handler".
bool is_plain_lowercase_word(std::string_view text);

// The pieces between characters that are not Unicode letters or numbers, of 3 bytes or more, in order.
std::vector<std::string> query_terms(std::string_view text);

// The score a hit must reach to become a pivot: 0.4 of the best score, and at least 1.5. An exact symbol
// match on a plain lower-case word (a name that is also an ordinary word of the question) does not set the
// best score unless nothing else scores above 0; NaN scores are passed over.
float pivot_floor(const std::vector<std::pair<float, std::string>>& hits);

}  // namespace zarn::mcp::pipeline
