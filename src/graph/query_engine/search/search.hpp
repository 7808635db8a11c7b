#pragma once
// The ranked search over one repository's index: a free-text question (a task, an issue, a pasted log, a
// few identifiers) becomes a short list of scored symbols, each with the reason it was chosen. The capsule
// builder and the task preprocessor call it on their own threads; it only reads the index, one query at a
// time, through the handle's pool, so any number of searches may run at once on one engine.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "graph/query_engine/engine.hpp"
#include "graph/query_engine/scored_node.hpp"

namespace zarn::graph::query_engine {

struct SearchResult {
  std::vector<ScoredNode> hits;  // best first, at most the limit
  std::vector<Ambiguity> ambiguities;
};

// Ranks the index against `query`; `expansion_terms` widen the full-text pool. Throws the `Error` of an
// index read that the ranking needs; reads that only refine it fall back to no data.
SearchResult search(const QueryEngine& engine, std::string_view query,
                    const std::vector<std::string>& expansion_terms, size_t limit);

}  // namespace zarn::graph::query_engine
