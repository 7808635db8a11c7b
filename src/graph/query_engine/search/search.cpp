// The ranked search: the headline pass, then the pools in order, the scoring of the full-text pool and the
// final selection.

#include "graph/query_engine/search/search.hpp"

#include <cstdlib>

#include "base/log.hpp"
#include "graph/query_engine/search/search_state.hpp"
#include "graph/query_engine/task_text.hpp"

namespace zarn::graph::query_engine {
namespace {

bool headline_pass_enabled() {
  const char* value = std::getenv("ZARN_HEADLINE");
  return value == nullptr || std::string_view(value) != "0";
}

// Bodies and skeletons for the hits that were ranked on narrow rows.
void complete_nodes(SearchState& state) {
  std::vector<std::string> ids;
  for (const ScoredNode& hit : state.hits) {
    if (state.narrow_ids.contains(hit.node.id)) ids.push_back(hit.node.id);
  }
  if (ids.empty()) return;
  std::unordered_map<std::string, db::Node> full = full_nodes(state.db, ids);
  for (ScoredNode& hit : state.hits) {
    if (!state.narrow_ids.contains(hit.node.id)) continue;
    auto node = full.find(hit.node.id);
    if (node != full.end()) hit.node = node->second;
  }
}

SearchResult search_text(const QueryEngine& engine, std::string_view query,
                         const std::vector<std::string>& expansion_terms, size_t limit) {
  SearchState state{.engine = engine,
                    .db = *engine.db,
                    .query = query,
                    .expansion_terms = expansion_terms,
                    .limit = limit,
                    .analysis = analyze_query(query, expansion_terms)};

  std::vector<ScoredNode> path_hits = file_path_pool(state);
  for (const std::string& term : state.analysis.identifier_terms) {
    exact_name_pool(state, term);
    name_contains_pool(state, term);
  }
  std::unordered_set<std::string> listed;
  for (const ScoredNode& hit : state.hits) listed.insert(hit.node.id);
  for (ScoredNode& hit : path_hits) {
    if (listed.insert(hit.node.id).second) state.hits.push_back(std::move(hit));
  }

  full_text_pools(state);
  similarity_inputs(state);
  score_full_text_rows(state);

  demote_by_path(state);
  add_named_files(state);
  order_and_make_room_for_code(state);
  expand_graph(state);
  add_file_pivots(state);
  log::debug(kLogTarget, "pool: {} pivots after scoring and filters", state.hits.size());
  if (state.hits.size() > limit) state.hits.resize(limit);
  complete_nodes(state);
  return SearchResult{std::move(state.hits), std::move(state.ambiguities)};
}

}  // namespace

SearchResult search(const QueryEngine& engine, std::string_view query,
                    const std::vector<std::string>& expansion_terms, size_t limit) {
  if (headline_pass_enabled()) {
    // The headline is one line, so its own headline pass would find nothing: it is searched directly.
    if (const std::optional<std::string_view> headline = extract_headline(query)) {
      SearchResult result = search_text(engine, *headline, expansion_terms, limit);
      if (!result.hits.empty()) return result;
    }
  }
  return search_text(engine, query, expansion_terms, limit);
}

}  // namespace zarn::graph::query_engine
