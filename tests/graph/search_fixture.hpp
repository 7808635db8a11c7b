#pragma once
// A small index for ranked-search tests: symbols added with their files' cache rows, edges, churn, term
// statistics and files that hold no symbols.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/fts_search.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/lineage.hpp"
#include "db/graph_db/node_writes.hpp"
#include "graph/query_engine/search/quotes_question.hpp"
#include "graph/query_engine/search/search.hpp"
#include "graph/query_engine/search/search_state.hpp"
#include "support/env_override.hpp"
#include "support/sandbox.hpp"

namespace zarn::graph::query_engine::testing {

using zarn::testing::EnvOverride;

inline db::Node symbol(std::string id, std::string name, std::string file, uint32_t start, uint32_t end,
                       std::string type = "function", std::string language = "python") {
  db::Node node;
  node.id = std::move(id);
  node.type = std::move(type);
  node.name = name;
  node.fqn = file + "::" + name;
  node.file_path = std::move(file);
  node.start_line = start;
  node.end_line = end;
  node.language = std::move(language);
  return node;
}

// `count` Markdown sections "gizmo WORD i" in docs/g<i>.md, each with `docstring`: documents that outrank
// code on the word "gizmo".
inline std::vector<db::Node> gizmo_documents(int count, const std::string& word,
                                             const std::string& docstring) {
  std::vector<db::Node> nodes;
  for (int i = 0; i < count; ++i) {
    db::Node doc = symbol("d" + std::to_string(i), "gizmo " + word + " " + std::to_string(i),
                          "docs/g" + std::to_string(i) + ".md", 1, 2, "markdown_section", "markdown");
    doc.docstring = docstring;
    nodes.push_back(std::move(doc));
  }
  return nodes;
}

class SearchIndex : public ::testing::Test {
protected:
  zarn::testing::TempDir dir;
  std::shared_ptr<db::GraphDb> index =
      std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / "index.db"));
  QueryEngine engine{.db = index};
  // The switches a developer may have set must not leak into the figures.
  EnvOverride headline{"ZARN_HEADLINE", std::nullopt}, expand{"ZARN_GRAPH_EXPAND", std::nullopt},
      pivots{"ZARN_FILE_PIVOTS", std::nullopt}, container{"ZARN_RANK_CONTAINER", std::nullopt},
      stemming{"ZARN_QUERY_STEMMING", std::nullopt};

  void add(const std::vector<db::Node>& nodes) {
    std::map<std::string, int64_t> files;
    for (const db::Node& node : nodes) ++files[node.file_path];
    for (const auto& [file, count] : files) cache_file(file, count);
    db::insert_nodes(*index, nodes);
  }
  void cache_file(const std::string& file, int64_t node_count) {
    index->connection()
        ->prepare(
            "INSERT OR REPLACE INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES "
            "(?, 'h', 1, ?)")
        .bind_all(file, node_count)
        .run();
  }
  void link(const std::string& source, const std::string& target, std::optional<uint32_t> line = std::nullopt,
            std::string type = "CALLS") {
    db::insert_edge(
        *index,
        db::Edge{.source_id = source, .target_id = target, .type = std::move(type), .call_site_line = line});
  }
  void churn(const std::string& file, double score) {
    db::upsert_file_lineage(*index, {{file, db::LineageRecord{.file_path = file, .churn_score = score}}});
  }
  void sql(std::string_view statement) { index->connection()->execute(statement); }

  SearchResult run(std::string_view query, size_t limit = 10,
                   const std::vector<std::string>& expansion = {}) {
    return search(engine, query, expansion, limit);
  }
  // The working state of a search, for running its phases one by one.
  SearchState state(std::string_view query, size_t limit = 10) {
    return SearchState{.engine = engine,
                       .db = *index,
                       .query = query,
                       .expansion_terms = kNoTerms,
                       .limit = limit,
                       .analysis = analyze_query(query, kNoTerms)};
  }
  static inline const std::vector<std::string> kNoTerms;
};

inline const ScoredNode* find_hit(const SearchResult& result, std::string_view id) {
  for (const ScoredNode& hit : result.hits) {
    if (hit.node.id == id) return &hit;
  }
  return nullptr;
}

}  // namespace zarn::graph::query_engine::testing
