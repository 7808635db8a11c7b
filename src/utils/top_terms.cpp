#include "utils/top_terms.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>
#include <utility>
#include <vector>

#include "base/json.hpp"

namespace zarn::utils {
namespace {

// NaN sorts as the lightest weight, so that the order stays a strict weak one.
float sort_key(float weight) {
  return std::isnan(weight) ? -std::numeric_limits<float>::infinity() : weight;
}

void append_weight(std::string& out, float weight) {
  if (!std::isfinite(weight)) {
    out.append("null");
    return;
  }
  char buffer[32];
  const auto result = std::to_chars(buffer, buffer + sizeof buffer, weight);
  out.append(buffer, result.ptr);
}

}  // namespace

std::string top_terms(const TermMap& map) {
  // The map iterates by term, and the stable sort keeps that order among equal weights.
  std::vector<std::pair<std::string_view, float>> terms(map.begin(), map.end());
  std::stable_sort(terms.begin(), terms.end(),
                   [](const auto& a, const auto& b) { return sort_key(a.second) > sort_key(b.second); });
  if (terms.size() > kStoredTermCount) terms.resize(kStoredTermCount);

  std::string out = "{";
  for (const auto& [term, weight] : terms) {
    if (out.size() > 1) out.push_back(',');
    out.append(json::compact(Json(std::string(term))));
    out.push_back(':');
    append_weight(out, weight);
  }
  out.push_back('}');
  return out;
}

}  // namespace zarn::utils
