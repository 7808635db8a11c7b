#pragma once
// The paths of `flow` as text: each path's cost and the symbols on its way, the cheapest paths first, as
// many as fit in the answer's budget of tokens, then how many were left out. Pure; any thread.

#include <string>
#include <string_view>
#include <vector>

#include "graph/query_engine/flow_paths.hpp"
#include "graph/query_engine/impact_budget.hpp"

namespace zarn::graph::query_engine {

// "Path 1 (cost: 20.0):" and a "  → name (file)" line a symbol, a blank line after each path; when paths
// are left out, "… 3 more paths" and "2 of 5 paths shown, cheapest first; ..." close it.
std::string logic_paths_text(const std::vector<LogicPath>& paths, std::string_view start,
                             std::string_view end, const ImpactLimit& limit);

}  // namespace zarn::graph::query_engine
