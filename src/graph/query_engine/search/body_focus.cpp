#include "graph/query_engine/search/body_focus.hpp"

#include <string>
#include <vector>

#include "base/text.hpp"
#include "graph/query_engine/search/query_words.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr size_t kMinFocusLines = 31;

std::vector<std::string_view> body_lines(std::string_view body) {
  std::vector<std::string_view> lines = text::split(body, '\n');
  if (body.ends_with('\n')) lines.pop_back();
  for (std::string_view& line : lines) {
    if (line.ends_with('\r')) line.remove_suffix(1);
  }
  return lines;
}

}  // namespace

std::optional<std::pair<uint32_t, uint32_t>> focus_body_lines(std::string_view body, uint32_t first_line,
                                                              std::string_view query, uint32_t window) {
  const std::vector<std::string_view> lines = body_lines(body);
  if (window == 0 || lines.size() < kMinFocusLines || window >= lines.size()) return std::nullopt;
  const std::vector<std::string> terms = lower_non_stop_tokens(query);
  if (terms.empty()) return std::nullopt;

  std::vector<uint64_t> scores;
  scores.reserve(lines.size());
  uint64_t total = 0;
  for (std::string_view line : lines) {
    const std::string lowered = text::to_lower(line);
    uint64_t score = 0;
    for (const std::string& term : terms) score += lowered.find(term) != std::string::npos;
    scores.push_back(score);
    total += score;
  }
  if (total == 0) return std::nullopt;

  uint64_t sum = 0;
  for (size_t i = 0; i < window; ++i) sum += scores[i];
  uint64_t best_sum = sum;
  size_t best = 0;
  for (size_t start = 1; start + window <= scores.size(); ++start) {
    sum = sum + scores[start + window - 1] - scores[start - 1];
    if (sum > best_sum) {
      best_sum = sum;
      best = start;
    }
  }
  const uint32_t from = first_line + static_cast<uint32_t>(best);
  return std::pair{from, from + window - 1};
}

}  // namespace zarn::graph::query_engine
