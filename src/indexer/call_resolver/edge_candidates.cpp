#include "indexer/call_resolver/edge_candidates.hpp"

#include <algorithm>
#include <tuple>

namespace zarn::indexer::call_resolver {

void keep_first_of_each_pair(std::vector<db::Edge>& edges) {
  const auto pair = [](const db::Edge& e) { return std::tie(e.source_id, e.target_id); };
  std::ranges::stable_sort(edges, std::less<>{}, pair);
  const auto repeats = std::ranges::unique(edges, std::equal_to<>{}, pair);
  edges.erase(repeats.begin(), repeats.end());
}

}  // namespace zarn::indexer::call_resolver
