#pragma once
// The one stop-word filter: words that carry no meaning for a search or in a shortened text, in sixteen
// languages and a few task words. The full-text query builders, the ranked search and the prose compressor
// all ask it. Any thread may call it; the set is built on first use and only read afterwards.

#include <cstddef>
#include <string_view>

namespace zarn::utils {

// No stop word is longer, so a longer word needs no lookup.
inline constexpr size_t kLongestStopWordBytes = 15;

// Compares exact bytes: a caller that wants case not to matter lower-cases first ("The" is not a stop word,
// "the" is). Negations such as "not" are in the set; callers that rewrite text must keep them.
bool is_stop_word(std::string_view word);

}  // namespace zarn::utils
