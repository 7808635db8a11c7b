// The file cache, language-server edges, lineage and co-change rows, and meta values.

#include "db/graph_db/bookkeeping.hpp"

#include <gtest/gtest.h>

#include "db/graph_db/lineage.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

TEST_F(IndexTest, FileCacheUpsertUpdatesInPlace) {
  EXPECT_EQ(get_file_hash(db, "a.rs"), std::nullopt);
  add_nodes(db, {make_node("a", "alpha", "a.rs")});
  upsert_file_cache(db, "a.rs", "first", 1);
  upsert_file_cache(db, "a.rs", "", 4);
  EXPECT_EQ(get_file_hash(db, "a.rs"), "");
  EXPECT_EQ(count(db, "SELECT node_count FROM file_cache"), 4);
  EXPECT_EQ(get_nodes_by_file(db, "a.rs").size(), 1u);
}

TEST_F(IndexTest, LspEdgesAreReplacedAndDeletedByTheirExactFile) {
  EXPECT_EQ(upsert_lsp_edges(db, {}), 0);
  const std::vector<LspEdge> edges = {
      {"src/a_b.ts::f", "src/x.ts::g", "CALLS", "typescript"},
      {"src/a-b.ts::f", "src/x.ts::g", "CALLS", "typescript"},
      {"src/a_b.ts.bak::f", "src/x.ts::g", "CALLS", "typescript"},
      {"src/A_B.ts::f", "src/x.ts::g", "CALLS", "typescript"},
  };
  EXPECT_EQ(upsert_lsp_edges(db, edges), 4);
  EXPECT_EQ(upsert_lsp_edges(db, {{"src/a_b.ts::f", "src/x.ts::g", "CALLS", "tsx", "call_hierarchy"}}), 1);
  EXPECT_EQ(count_lsp_edges(db), 4);
  EXPECT_EQ(db.connection()
                ->prepare("SELECT language || resolution FROM lsp_edges WHERE source_fqn = 'src/a_b.ts::f'")
                .scalar_text(),
            "tsxcall_hierarchy");
  EXPECT_EQ(delete_lsp_edges_by_source(db, "src\\a_b.ts"), 1);
  EXPECT_EQ(count_lsp_edges(db), 3);
  EXPECT_EQ(clear_lsp_edges(db), 3);
}

TEST_F(IndexTest, AFailingLspBatchLeavesNothing) {
  exec(db,
       "CREATE TRIGGER refuse BEFORE INSERT ON lsp_edges WHEN new.source_fqn = 'bad' "
       "BEGIN SELECT RAISE(ABORT, 'refused'); END");
  EXPECT_THROW(upsert_lsp_edges(db, {{"ok", "t", "CALLS", "go"}, {"bad", "t", "CALLS", "go"}}), DbError);
  EXPECT_EQ(count_lsp_edges(db), 0);
}

TEST_F(IndexTest, LineageAndCoupling) {
  EXPECT_EQ(get_churn_score(db, "a.rs"), std::nullopt);
  EXPECT_EQ(upsert_file_lineage(db, {{"key", {"a.rs", 3, 0.25, "dev", 100}}}), 1);
  EXPECT_EQ(get_churn_score(db, "a.rs"), 0.25);
  std::vector<CoChangePair> pairs = {
      {"a", "b", 0.5, 2}, {"c", "a", 0.9, 4}, {"a", "b", 0.7, 3}, {"b", "a", 0.1, 1}};
  for (int i = 0; i < 25; ++i) pairs.push_back({"a", fmt::format("z{:02}", i), 0.01, 1});
  EXPECT_EQ(upsert_co_change_edge(db, pairs), 29);
  auto coupled = get_coupled_files(db, "a");
  ASSERT_EQ(coupled.size(), 20u);
  EXPECT_EQ(coupled[0].file_path, "c");
  EXPECT_EQ(coupled[1].file_path, "b");
  EXPECT_EQ(coupled[1].coupling_score, 0.7);
  EXPECT_EQ(coupled[2].file_path, "b");  // stored both ways: listed twice
  EXPECT_EQ(get_coupled_files(db, "c")[0].file_path, "a");
}

TEST_F(IndexTest, MetaValues) {
  EXPECT_EQ(get_meta(db, "indexed_at_commit"), std::nullopt);
  set_meta(db, "indexed_at_commit", "abc");
  set_meta(db, "indexed_at_commit", "def");
  EXPECT_EQ(get_meta(db, "indexed_at_commit"), "def");
}

}  // namespace
}  // namespace zarn::db::testing
