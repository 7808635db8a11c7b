#pragma once
// The sparse "embedding" of observations, session summaries and memory queries: term frequencies of a
// text's words scaled to unit length, stored as `utils::top_terms` writes them, and read back leniently.
// Maps compare with `utils::cosine_similarity`. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "utils/tfidf.hpp"

namespace zarn::memory {

// Each distinct word weighs its count over the number of words, and the map is scaled to unit length.
// An empty list gives an empty map.
utils::TermMap term_frequencies(const std::vector<std::string>& words);

// The stored map of a text: its words (`db::tokenize`), their frequencies, the heaviest kept.
std::string text_embedding(std::string_view text);

// A stored map read back; empty when the text is no JSON object of numbers (a stored null included).
utils::TermMap term_map_from_json(std::string_view text);

}  // namespace zarn::memory
