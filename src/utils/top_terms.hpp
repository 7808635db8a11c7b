#pragma once
// The stored form of a term vector: its heaviest terms as one compact JSON object. Node embeddings,
// observations and session summaries all store their vectors so. Pure; any thread.

#include <cstddef>
#include <string>

#include "utils/tfidf.hpp"

namespace zarn::utils {

// A stored vector holds at most this many terms, so that comparing two costs at most this many lookups.
inline constexpr size_t kStoredTermCount = 50;

// The `kStoredTermCount` heaviest terms, heaviest first and equal weights by term, as {"term":weight,...}:
// each weight as the shortest decimal that reads back as the same `float`, a non-finite one as null. The
// weights are written as they are, not scaled again after the cut. An empty map gives "{}".
std::string top_terms(const TermMap& map);

}  // namespace zarn::utils
