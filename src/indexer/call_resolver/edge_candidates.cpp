#include "indexer/call_resolver/edge_candidates.hpp"

#include <algorithm>
#include <tuple>

namespace zarn::indexer::call_resolver {

void keep_first_of_each_pair(std::vector<db::Edge>& edges) {
  const auto pair = [](const db::Edge& e) { return std::tie(e.source_id, e.target_id); };
  std::ranges::stable_sort(edges, std::less<>{}, pair);
  const auto same_pair = [&](const db::Edge& a, const db::Edge& b) { return pair(a) == pair(b); };
  edges.erase(std::unique(edges.begin(), edges.end(), same_pair), edges.end());
}

}  // namespace zarn::indexer::call_resolver
