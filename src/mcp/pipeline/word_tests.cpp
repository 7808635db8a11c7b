#include "mcp/pipeline/word_tests.hpp"

#include <algorithm>
#include <cmath>

#include "base/text.hpp"
#include "graph/query_engine/task_text.hpp"

namespace zarn::mcp::pipeline {
namespace {

constexpr size_t kMinPlainWordBytes = 8;
constexpr size_t kMinTermBytes = 3;
constexpr float kMinFloor = 1.5f;
constexpr float kFloorShare = 0.4f;
constexpr std::string_view kExactMatch = "exact symbol match";

// An exact match on a name that reads as an ordinary word says little about the question.
bool is_plain_word_match(std::string_view reason) {
  if (!reason.starts_with(kExactMatch)) return false;
  const auto quoted = graph::query_engine::extract_quoted(reason);
  return quoted && is_plain_lowercase_word(*quoted);
}

// The best score among the hits that `counts`, from 0 and passing over NaN.
template <typename Counts>
float best_score(const std::vector<std::pair<float, std::string>>& hits, Counts counts) {
  float best = 0.0f;
  for (const auto& [score, reason] : hits) {
    if (!std::isnan(score) && counts(reason)) best = std::max(best, score);
  }
  return best;
}

}  // namespace

bool is_plain_lowercase_word(std::string_view text) {
  if (text.size() < kMinPlainWordBytes || text.find('_') != std::string_view::npos) return false;
  for (size_t pos = 0; pos < text.size();) {
    const char32_t c = text::decode(text, pos);
    if (!text::is_alphanumeric(c) || text::is_uppercase(c)) return false;
  }
  return true;
}

std::vector<std::string> query_terms(std::string_view text) {
  std::vector<std::string> terms;
  size_t start = 0;
  const auto flush = [&](size_t end) {
    if (end - start >= kMinTermBytes) terms.emplace_back(text.substr(start, end - start));
  };
  for (size_t pos = 0; pos < text.size();) {
    const size_t at = pos;
    if (!text::is_alphanumeric(text::decode(text, pos))) {
      flush(at);
      start = pos;
    }
  }
  flush(text.size());
  return terms;
}

float pivot_floor(const std::vector<std::pair<float, std::string>>& hits) {
  if (hits.empty()) return kMinFloor;
  float best = best_score(hits, [](std::string_view reason) { return !is_plain_word_match(reason); });
  if (best <= 0.0f) best = best_score(hits, [](std::string_view) { return true; });
  return std::max(kFloorShare * best, kMinFloor);
}

}  // namespace zarn::mcp::pipeline
