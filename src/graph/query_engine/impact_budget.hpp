#pragma once
// How much of a dependents walk, or of a list of paths, an answer shows. A widely used symbol has tens of
// thousands of transitive dependents, far more than anyone reads, so an answer shows the nearest ones (the
// walk's order: by depth, then the index's fixed row order) up to a budget of tokens, and says how many it
// left out at each depth; `flow` shows its cheapest paths the same way. Pure; any thread.

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "graph/query_engine/traversal.hpp"

namespace zarn::graph::query_engine {

// The tokens of dependents an answer shows unless its caller asks for a count.
inline constexpr uint64_t kImpactTokenBudget = 8'000;

struct ImpactLimit {
  // None: as many as fit in `kImpactTokenBudget`; a count: that many; 0: every one.
  std::optional<uint64_t> max_results;
  // How the caller asks for more, named in the note on what was left out ("max_results", "--limit").
  std::string_view ask_more = "a larger limit";
};

// The number of leading items of `count` to show, `piece(i)` giving the text the i-th adds to the answer.
size_t shown_within(size_t count, const ImpactLimit& limit, const std::function<std::string(size_t)>& piece);
// The number of leading hits to show, `piece` giving the text each one adds to the answer.
size_t shown_count(const std::vector<TraversalHit>& hits, const ImpactLimit& limit,
                   const std::function<std::string(const TraversalHit&)>& piece);

// Nothing when every hit is shown. Otherwise, each line after `prefix`: "… 12 more at depth 3" for every
// depth with hits left out, then "40 of 52 dependents shown, nearest first; ...".
std::string omitted_text(const std::vector<TraversalHit>& hits, size_t shown, std::string_view prefix,
                         const ImpactLimit& limit);

}  // namespace zarn::graph::query_engine
