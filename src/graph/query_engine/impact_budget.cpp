#include "graph/query_engine/impact_budget.hpp"

#include <fmt/core.h>

#include <map>

#include "base/tokens.hpp"

namespace zarn::graph::query_engine {

size_t shown_within(size_t count, const ImpactLimit& limit, const std::function<std::string(size_t)>& piece) {
  if (limit.max_results) {
    return *limit.max_results == 0 ? count : std::min<size_t>(count, *limit.max_results);
  }
  // A prefix, so that every shown hit's parent, one depth nearer, is shown too.
  uint64_t used = 0;
  for (size_t i = 0; i < count; ++i) {
    used += text::estimate_tokens(piece(i));
    if (used > kImpactTokenBudget) return i;
  }
  return count;
}

size_t shown_count(const std::vector<TraversalHit>& hits, const ImpactLimit& limit,
                   const std::function<std::string(const TraversalHit&)>& piece) {
  return shown_within(hits.size(), limit, [&](size_t i) { return piece(hits[i]); });
}

std::string omitted_text(const std::vector<TraversalHit>& hits, size_t shown, std::string_view prefix,
                         const ImpactLimit& limit) {
  if (shown >= hits.size()) return "";
  std::map<uint32_t, size_t> left_by_depth;
  for (size_t i = shown; i < hits.size(); ++i) ++left_by_depth[hits[i].depth];
  std::string out;
  for (const auto& [depth, left] : left_by_depth)
    out += fmt::format("{}… {} more at depth {}\n", prefix, left, depth);
  out += fmt::format("{}{} of {} dependents shown, nearest first; {} shows more, 0 shows all\n", prefix,
                     shown, hits.size(), limit.ask_more);
  return out;
}

}  // namespace zarn::graph::query_engine
