#include "memory/search_terms.hpp"

#include <cmath>

#include "base/json.hpp"

namespace zarn::memory {

utils::TermMap term_frequencies(const std::vector<std::string>& words) {
  utils::TermMap map;
  for (const std::string& word : words) map[word] += 1.0f;
  float squares = 0;
  for (auto& [term, weight] : map) {
    weight /= static_cast<float>(words.size());
    squares += weight * weight;
  }
  if (squares > 0) {
    const float length = std::sqrt(squares);
    for (auto& [term, weight] : map) weight /= length;
  }
  return map;
}

utils::TermMap term_map_from_json(std::string_view text) {
  const std::optional<Json> value = json::try_parse(text);
  utils::TermMap map;
  if (!value || !value->is_object()) return map;
  for (const auto& [term, weight] : value->items()) {
    if (!weight.is_number()) return {};
    map.emplace(term, weight.get<float>());
  }
  return map;
}

}  // namespace zarn::memory
