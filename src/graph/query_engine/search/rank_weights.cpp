#include "graph/query_engine/search/rank_weights.hpp"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace zarn::graph::query_engine {
namespace {

std::optional<float> valid_weight(std::optional<float> value) {
  if (!value || !std::isfinite(*value) || *value < 0.0f) return std::nullopt;
  return *value == 0.0f ? 0.0f : *value;  // minus zero counts as zero
}

std::optional<std::string_view> env(const char* name) {
  const char* value = std::getenv(name);
  if (value == nullptr) return std::nullopt;
  return std::string_view(value);
}

}  // namespace

std::optional<float> parse_float(std::string_view text) {
  if (text.starts_with('+')) {
    text.remove_prefix(1);
    if (text.starts_with('-') || text.starts_with('+')) return std::nullopt;
  }
  float value = 0.0f;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (text.empty() || end != text.data() + text.size()) return std::nullopt;
  if (error == std::errc::result_out_of_range) return std::nullopt;
  if (error != std::errc()) return std::nullopt;
  return value;
}

float rank_body_weight() {
  static const float weight = env_weight("ZARN_RANK_BODY", kDefaultBodyWeight);
  return weight;
}

float env_weight(const char* name, float fallback) {
  const auto value = env(name);
  if (!value) return fallback;
  return valid_weight(parse_float(*value)).value_or(fallback);
}

std::optional<unsigned> env_count(const char* name, unsigned low, unsigned high) {
  auto value = env(name);
  if (!value) return std::nullopt;
  std::string_view digits = *value;
  if (digits.starts_with('+')) digits.remove_prefix(1);
  if (digits.empty() || digits.front() == '-' || digits.front() == '+') return std::nullopt;
  unsigned count = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), count);
  if (error != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  if (count < low || count > high) return std::nullopt;
  return count;
}

}  // namespace zarn::graph::query_engine
