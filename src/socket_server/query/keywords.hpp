#pragma once
// Pure text helpers of the query tools: the five-character stems of a query's meaningful words (which the
// symbol-name look-ups search for), the identifier-like words of a model's answer that a query lacks, and
// whether a path lies inside a folder whatever its slashes and ASCII case. No state, no failure; any thread.

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace zarn::socket_server {

inline constexpr size_t kMaxKeywordStems = 16;
inline constexpr size_t kMaxAnswerTerms = 10;

// The runs of word characters of a text, as views into it: ASCII letters, digits and '_', and from U+00AA
// the alphabetic and from U+00B2 the numeric characters.
std::vector<std::string_view> query_words(std::string_view text);

// At most 16 stems, in order of first appearance, of the words of 5 bytes or more that are no stop word.
// They come from the first paragraph alone when it has six such words, else from the whole text.
std::vector<std::string> extract_keyword_stems(std::string_view text);

// At most 10 words of `text`, in their own spelling and joined by blanks, that look like identifiers (with
// '_', mixed case, or 4 bytes or more) and whose lower-case form `other` does not contain.
std::string new_answer_terms(std::string_view text, std::string_view other);

// Whether `path` is `folder` or lies inside it, with '\' read as '/' and ASCII case ignored.
bool path_matches_ci(std::string_view path, const std::filesystem::path& folder);

}  // namespace zarn::socket_server
