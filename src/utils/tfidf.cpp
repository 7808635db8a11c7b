#include "utils/tfidf.hpp"

#include <algorithm>
#include <cmath>
#include <string_view>
#include <unordered_set>
#include <utility>

namespace zarn::utils {

void add_document_terms(TfidfCorpus& corpus, const std::vector<std::string>& words) {
  ++corpus.doc_count;
  std::unordered_set<std::string_view> seen;
  for (const std::string& word : words) {
    if (seen.insert(word).second) ++corpus.df[word];
  }
}

TermMap tfidf_vector(const TfidfCorpus& corpus, const std::vector<std::string>& words) {
  TermMap vector;
  if (words.empty() || corpus.doc_count == 0) return vector;

  // Distinct terms in order of first appearance, so that the float sums below always run in one order.
  std::unordered_map<std::string_view, float> counts;
  std::vector<std::string_view> order;
  for (const std::string& word : words) {
    auto [it, added] = counts.try_emplace(word, 0.0f);
    if (added) order.push_back(word);
    it->second += 1.0f;
  }

  const auto n = static_cast<float>(corpus.doc_count);
  const auto length = static_cast<float>(words.size());
  std::vector<std::pair<std::string_view, float>> kept;
  for (std::string_view term : order) {
    auto known = corpus.df.find(std::string(term));
    const float df = known == corpus.df.end() ? 1.0f : static_cast<float>(known->second);
    const float ratio = n / df;
    const float tf = counts[term] / length;
    const float weight = tf * (std::log(ratio) + 1.0f);
    if (weight > kMinTfidfWeight) kept.emplace_back(term, weight);  // NaN fails too
  }

  float squares = 0.0f;
  for (const auto& [term, weight] : kept) squares += weight * weight;
  const float norm = squares > 0.0f ? std::sqrt(squares) : 1.0f;
  for (const auto& [term, weight] : kept) vector.emplace(std::string(term), weight / norm);
  return vector;
}

float cosine_similarity(const TermMap& a, const TermMap& b) {
  const TermMap& small = b.size() < a.size() ? b : a;
  const TermMap& large = &small == &a ? b : a;
  float sum = 0.0f;
  for (const auto& [term, weight] : small) {
    if (auto it = large.find(term); it != large.end()) sum += weight * it->second;
  }
  return std::clamp(sum, 0.0f, 1.0f);
}

}  // namespace zarn::utils
