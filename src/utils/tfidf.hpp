#pragma once
// The one model of text similarity: a corpus counts in how many documents each term occurs, a word list
// becomes a sparse TF-IDF vector of unit length, and two vectors compare by their dot product. Terms are
// compared byte for byte; splitting words is the caller's business. Pure functions; any thread.

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace zarn::utils {

// Term to weight, unit length or empty. Ordered by bytes, so that sums and stored forms never depend on a
// hash table's layout.
using TermMap = std::map<std::string, float, std::less<>>;

struct TfidfCorpus {
  std::unordered_map<std::string, uint64_t> df;  // documents that hold the term
  uint64_t doc_count = 0;
};

// Counts one more document, even an empty one; a term repeated within it counts once.
void add_document_terms(TfidfCorpus& corpus, const std::vector<std::string>& words);

// Weights (count / length) × (ln(N / df) + 1) in `float`, df taken as 1 for a term the corpus lacks; weights
// of `kMinTfidfWeight` or less are dropped before scaling to unit length. Empty for an empty list or corpus.
TermMap tfidf_vector(const TfidfCorpus& corpus, const std::vector<std::string>& words);
inline constexpr float kMinTfidfWeight = 0.001f;

// The dot product over the smaller vector (the first on a tie), clamped to [0, 1]. The vectors are taken to
// have unit length already.
float cosine_similarity(const TermMap& a, const TermMap& b);

}  // namespace zarn::utils
