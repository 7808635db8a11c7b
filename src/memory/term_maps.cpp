#include "memory/term_maps.hpp"

#include <cmath>

#include "base/json.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "utils/top_terms.hpp"

namespace zarn::memory {

utils::TermMap term_frequencies(const std::vector<std::string>& words) {
  utils::TermMap map;
  for (const std::string& word : words) map[word] += 1.0f;
  const auto length = static_cast<float>(words.size());
  float squares = 0.0f;
  for (auto& [term, weight] : map) {
    weight /= length;
    squares += weight * weight;
  }
  if (squares > 0.0f) {
    const float norm = std::sqrt(squares);
    for (auto& [term, weight] : map) weight /= norm;
  }
  return map;
}

std::string text_embedding(std::string_view text) {
  return utils::top_terms(term_frequencies(db::tokenize(text)));
}

utils::TermMap term_map_from_json(std::string_view text) {
  const std::optional<Json> value = json::try_parse(text);
  if (!value || !value->is_object()) return {};
  utils::TermMap map;
  for (const auto& [term, weight] : value->items()) {
    if (!weight.is_number()) return {};
    map.emplace(term, weight.get<float>());
  }
  return map;
}

}  // namespace zarn::memory
