#pragma once
// The working state of one ranked search and its phases, in the order they run: the pools append hits,
// the selection demotes, extends, orders and cuts them. For the search's own files; one search a state, on
// the thread that runs it.

#include <cstddef>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "graph/query_engine/search/index_reads.hpp"
#include "graph/query_engine/search/query_analysis.hpp"
#include "graph/query_engine/search/search.hpp"
#include "utils/tfidf.hpp"

namespace zarn::graph::query_engine {

inline constexpr std::string_view kLogTarget = "zarn_core_lib::graph::query_engine";

struct SearchState {
  const QueryEngine& engine;
  const db::GraphDb& db;
  std::string_view query;
  const std::vector<std::string>& expansion_terms;
  size_t limit;
  QueryAnalysis analysis;

  std::unordered_set<std::string> seen;  // ids of nodes already turned into hits
  std::vector<ScoredNode> hits;
  std::vector<Ambiguity> ambiguities;
  std::unordered_set<std::string> exact_ids;   // exact-name hits
  std::unordered_set<std::string> narrow_ids;  // nodes read without body, completed before returning

  std::vector<FtsRow> fts_pool;
  std::unordered_map<std::string, std::string> stored_vectors;  // node id to its JSON term map
  utils::TfidfCorpus frequencies;
  utils::TermMap query_vector;

  std::vector<std::string> names;   // the index's distinct names, read at the first name-contains term
  std::string names_lowered;        // the same, ASCII-lowercased, one a line
  std::vector<size_t> name_starts;  // where each name starts in `names_lowered`
  bool names_read = false;
};

// `a` × `b`, saturated.
size_t saturating_product(size_t a, size_t b);

// Phases.
std::vector<ScoredNode> file_path_pool(SearchState& state);
void exact_name_pool(SearchState& state, const std::string& term);
void name_contains_pool(SearchState& state, const std::string& term);
void full_text_pools(SearchState& state);
void similarity_inputs(SearchState& state);
void score_full_text_rows(SearchState& state);
void demote_by_path(SearchState& state);
void add_named_files(SearchState& state);
void order_and_make_room_for_code(SearchState& state);
void expand_graph(SearchState& state);
void add_file_pivots(SearchState& state);

// The hit for a file the cache knows with no nodes.
ScoredNode synthetic_file_hit(const std::string& path, std::string reason, float score);
// Documentation hits are Markdown sections and JSON manifests; every other hit is code.
bool is_documentation(const ScoredNode& hit);

}  // namespace zarn::graph::query_engine
