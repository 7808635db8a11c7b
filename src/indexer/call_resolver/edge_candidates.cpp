#include "indexer/call_resolver/edge_candidates.hpp"

#include <algorithm>
#include <string>

namespace zarn::indexer::call_resolver {
namespace {

// The first eight bytes of an id as a number that orders as the bytes do, shorter ids padded with zeros:
// `a < b` as bytes gives `head(a) <= head(b)`, so only equal heads need the ids themselves.
uint64_t head(const std::string& id) {
  uint64_t value = 0;
  for (size_t i = 0; i < sizeof value; ++i) {
    value = value << 8 | (i < id.size() ? static_cast<unsigned char>(id[i]) : 0u);
  }
  return value;
}

struct PairKey {
  uint64_t source;
  uint64_t target;
  size_t position;
};

}  // namespace

// Sorts keys, not edges: an edge is three strings and more, and a stable sort of a whole tree's edges spent
// its time moving them and following their pointers. The position breaks ties, which keeps the first made.
void keep_first_of_each_pair(std::vector<db::Edge>& edges) {
  std::vector<PairKey> keys;
  keys.reserve(edges.size());
  for (size_t i = 0; i < edges.size(); ++i)
    keys.push_back({head(edges[i].source_id), head(edges[i].target_id), i});
  std::ranges::sort(keys, [&](const PairKey& a, const PairKey& b) {
    if (a.source != b.source) return a.source < b.source;
    if (const int by_source = edges[a.position].source_id.compare(edges[b.position].source_id))
      return by_source < 0;
    if (a.target != b.target) return a.target < b.target;
    if (const int by_target = edges[a.position].target_id.compare(edges[b.position].target_id))
      return by_target < 0;
    return a.position < b.position;
  });
  std::vector<db::Edge> kept;
  kept.reserve(edges.size());
  for (const PairKey& key : keys) {
    db::Edge& edge = edges[key.position];
    if (kept.empty() || kept.back().source_id != edge.source_id || kept.back().target_id != edge.target_id)
      kept.push_back(std::move(edge));
  }
  edges = std::move(kept);
}

}  // namespace zarn::indexer::call_resolver
