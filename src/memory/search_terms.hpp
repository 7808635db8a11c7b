#pragma once
// The term maps of memory texts: built from a text's words and read back from their stored JSON form.
// Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "utils/tfidf.hpp"

namespace zarn::memory {

// Each distinct word weighs its count over the number of words, scaled to unit length; no word: empty.
utils::TermMap term_frequencies(const std::vector<std::string>& words);
// A stored map; anything but a JSON object of numbers (a null weight too) reads as empty.
utils::TermMap term_map_from_json(std::string_view text);

}  // namespace zarn::memory
