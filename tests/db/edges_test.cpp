#include "db/graph_db/edges.hpp"

#include <gtest/gtest.h>

#include <map>
#include <tuple>

#include "db/graph_db/stats.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

class EdgeTest : public IndexTest {
protected:
  void SetUp() override {
    add_nodes(db, {make_node("a1", "handler", "a.rs", 5), make_node("a2", "helper", "a.rs", 20),
                   make_node("b1", "parse", "b.rs", 1), make_node("b2", "render", "b.rs", 40),
                   make_node("c1", "main", "c.rs", 1)});
  }
};

TEST_F(EdgeTest, BulkInsertSkipsMissingEndsAndDuplicates) {
  insert_edges(db, {make_edge("a1", "b1"), make_edge("a1", "b1"), make_edge("a1", "ghost"),
                    make_edge("a1", "b1", "CALLS", 3), make_edge("a1", "b1", "IMPORTS")});
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 3);
  EXPECT_NO_THROW(insert_edge(db, make_edge("a1", "b1")));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 3);
  EXPECT_THROW(insert_edge(db, make_edge("a1", "ghost")), DbError);
}

TEST_F(EdgeTest, NullAndMinusOneLinesAreTheSameEdge) {
  insert_edge(db, make_edge("a1", "b1", "CALLS", std::nullopt));
  db.connection()->execute(
      "INSERT OR IGNORE INTO edges (source_id, target_id, type, call_site_line) "
      "VALUES ('a1', 'b1', 'CALLS', -1)");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 1);
}

TEST_F(EdgeTest, ManyEdgesGoInChunksAndAnEmptyListTouchesNothing) {
  get_stats(db);
  insert_edges(db, {});
  EXPECT_TRUE(db.cached_stats(kStatsFreshness).has_value());
  std::vector<Edge> edges;
  for (uint32_t line = 0; line < 1201; ++line) edges.push_back(make_edge("a1", "b1", "CALLS", line));
  insert_edges(db, edges);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 1201);
  EXPECT_FALSE(db.cached_stats(kStatsFreshness).has_value());
}

TEST_F(EdgeTest, ConfidenceIsStoredWidenedAndReadNarrowed) {
  Edge edge = make_edge("a1", "b1");
  edge.confidence = 0.9f;
  insert_edges(db, {edge});
  EXPECT_EQ(db.connection()->prepare("SELECT CAST(confidence AS TEXT) FROM edges").scalar_text(),
            "0.899999976158142");
  auto out = get_outgoing_edges(db, "a1");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].edge.confidence, 0.9f);
  EXPECT_EQ(out[0].edge.call_site_line, std::nullopt);
  EXPECT_EQ(out[0].node.id, "b1");
}

TEST_F(EdgeTest, NeighboursComeInAStableOrder) {
  insert_edges(db, {make_edge("c1", "a1", "CALLS", 9), make_edge("b2", "a1", "CALLS", 2),
                    make_edge("b1", "a1", "CALLS", 7), make_edge("b1", "a1", "CALLS", 3),
                    make_edge("c1", "a1", "IMPORTS")});
  std::vector<std::string> order;
  for (const Neighbor& n : get_incoming_edges(db, "a1")) {
    order.push_back(n.edge.type + ":" + n.node.id + ":" + std::to_string(n.edge.call_site_line.value_or(0)));
  }
  EXPECT_EQ(order, (std::vector<std::string>{"CALLS:b1:3", "CALLS:b1:7", "CALLS:b2:2", "CALLS:c1:9",
                                             "IMPORTS:c1:0"}));
  auto links = get_incoming_links(db, "a1");
  ASSERT_EQ(links.size(), 5u);
  EXPECT_EQ(links[0].node.fqn, "b.rs::parse");
  EXPECT_EQ(links[0].edge, get_incoming_edges(db, "a1")[0].edge);
  EXPECT_EQ(get_degree(db, "a1"), (std::pair<int64_t, int64_t>(5, 0)));
  EXPECT_TRUE(get_outgoing_links(db, "a1").empty());
}

TEST_F(EdgeTest, DeletingAFileTakesItsEdgesBothWays) {
  insert_edges(db, {make_edge("c1", "b1"), make_edge("b2", "a1"), make_edge("a1", "a2")});
  EXPECT_EQ(delete_file(db, "b.rs"), (std::vector<std::string>{"b1", "b2"}));
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM edges"), 1);
  EXPECT_EQ(get_degree(db, "c1").second, 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM file_cache WHERE file_path = 'b.rs'"), 0);
  db.connection()->execute(
      "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES ('empty.rs', 'h', "
      "1, 0)");
  EXPECT_TRUE(delete_file(db, "empty.rs").empty());
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM file_cache WHERE file_path = 'empty.rs'"), 0);
}

TEST_F(EdgeTest, RelatedFilesAndExternalCallSites) {
  insert_edges(db, {make_edge("a1", "b1", "CALLS", 12), make_edge("a1", "b2", "CALLS", 30),
                    make_edge("c1", "a2", "CALLS", 7), make_edge("c1", "a1", "IMPORTS")});
  auto related = get_related_files(db, "a.rs", 10);
  ASSERT_EQ(related.size(), 2u);
  EXPECT_EQ(related[0].file_path, "b.rs");
  EXPECT_EQ(related[0].line, std::nullopt);  // a.rs calls into b.rs: that line lies in a.rs, not b.rs
  EXPECT_EQ(related[0].weight, 2);
  EXPECT_EQ(related[1].file_path, "c.rs");
  EXPECT_EQ(related[1].line, 7);
  EXPECT_EQ(related[1].weight, 2);
  auto sites = get_external_call_sites(db, "a.rs");
  ASSERT_EQ(sites.size(), 2u);
  EXPECT_EQ(sites[0].file_path, "c.rs");
  EXPECT_EQ(sites[0].line, std::nullopt);  // the import carries no line: absent, not 0
  EXPECT_EQ(sites[0].target_name, "handler");
  EXPECT_EQ(sites[1].line, 7);
}

TEST_F(EdgeTest, RelatedFileWithoutLinesHasNoLine) {
  insert_edges(db, {make_edge("c1", "a1", "IMPORTS")});
  auto related = get_related_files(db, "c.rs", 10);
  ASSERT_EQ(related.size(), 1u);
  EXPECT_EQ(related[0].line, std::nullopt);
}

// A folder import is one row that every edge read spells out: an IMPORTS edge to each exported node of the
// files directly in the folder, as they are now, and gone with the importing node.
TEST_F(EdgeTest, AFolderImportReadsAsAnEdgeToEachExportedNodeDirectlyInTheFolder) {
  Node exported = make_node("p1", "Open", "pkg/file.rs", 3);
  exported.is_exported = true;
  Node nested = make_node("s1", "Deep", "pkg/sub/deep.rs", 1);
  nested.is_exported = true;
  Node prefix = make_node("q1", "Near", "pkg2/near.rs", 1);
  prefix.is_exported = true;
  add_nodes(db, {exported, make_node("p2", "close", "pkg/file.rs", 9), nested, prefix});
  insert_folder_imports(db,
                        {{.source_id = "c1", .folder = "pkg/", .call_site_line = 4, .confidence = 0.7f},
                         {.source_id = "c1", .folder = "pkg/", .call_site_line = 4, .confidence = 0.7f},
                         {.source_id = "ghost", .folder = "pkg/", .call_site_line = 4, .confidence = 0.7f}});
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM folder_imports"), 1);

  const auto out = get_outgoing_edges(db, "c1");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].node.id, "p1");
  EXPECT_EQ(out[0].edge.type, "IMPORTS");
  EXPECT_EQ(out[0].edge.call_site_line, 4u);
  EXPECT_EQ(out[0].edge.confidence, 0.7f);
  const auto in = get_incoming_links(db, "p1");
  ASSERT_EQ(in.size(), 1u);
  EXPECT_EQ(in[0].node.id, "c1");
  for (const char* other : {"p2", "s1", "q1"}) EXPECT_TRUE(get_incoming_edges(db, other).empty()) << other;
  EXPECT_EQ(get_degree(db, "c1"), std::make_pair(int64_t{0}, int64_t{1}));
  // Counted as the one row it is, apart from the edges.
  EXPECT_EQ(get_stats(db).edge_count, 0);
  EXPECT_EQ(get_stats(db).folder_import_count, 1);
  int folder_imports = 0;
  for_each_folder_import(db, [&](const FolderImportView& import) {
    EXPECT_EQ(import.caller_file, "c.rs");
    EXPECT_EQ(import.folder, "pkg/");
    ++folder_imports;
  });
  EXPECT_EQ(folder_imports, 1);

  Node added = make_node("p3", "Seek", "pkg/more.rs", 1);
  added.is_exported = true;
  add_nodes(db, {added});
  EXPECT_EQ(get_outgoing_edges(db, "c1").size(), 2u);
  delete_file(db, "c.rs");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM folder_imports"), 0);
}

TEST_F(EdgeTest, AnImportOfTheRootReachesOnlyTheFilesAtTheRoot) {
  Node top = make_node("r1", "Top", "top.rs", 1);
  Node below = make_node("r2", "Below", "sub/below.rs", 1);
  top.is_exported = below.is_exported = true;
  add_nodes(db, {top, below});
  insert_folder_imports(db, {{.source_id = "c1", .folder = "", .call_site_line = 1, .confidence = 0.7f}});
  const auto out = get_outgoing_links(db, "c1");
  ASSERT_EQ(out.size(), 1u);
  EXPECT_EQ(out[0].node.id, "r1");
  EXPECT_EQ(folder_of("top.rs"), "");
  EXPECT_EQ(folder_of("a/b/c.rs"), "a/b/");
}

TEST_F(EdgeTest, ImportTargetsAndStaleDependents) {
  Edge sure = make_edge("c1", "a1", "IMPORTS");
  Edge unsure = make_edge("c1", "b1", "IMPORTS");
  unsure.confidence = 0.5f;
  insert_edges(db, {unsure, sure, make_edge("a2", "a1")});
  std::map<std::string, std::tuple<std::string, std::string, std::string, double>> targets;
  for_each_import_target(db, [&](const ImportTargetView& edge) {
    targets[std::string(edge.target_id)] = {std::string(edge.caller_file), std::string(edge.imported_name),
                                            std::string(edge.target_fqn), edge.confidence};
  });
  ASSERT_EQ(targets.size(), 2u);
  EXPECT_EQ(targets["a1"], std::make_tuple("c.rs", "handler", "a.rs::handler", 1.0));
  EXPECT_DOUBLE_EQ(std::get<3>(targets["b1"]), 0.5);
  // c1 depends on a.rs and keeps its first row; a2 calls into its own file, which is not a dependent.
  db.connection()->execute("INSERT INTO stale_refs VALUES ('c1', 5, 'dependency_changed')");
  mark_dependents_stale(db, "a.rs");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM stale_refs"), 1);
  EXPECT_EQ(count(db, "SELECT stale_since FROM stale_refs WHERE node_id = 'c1'"), 5);
  mark_dependents_stale(db, "b.rs");
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM stale_refs"), 1);
}

}  // namespace
}  // namespace zarn::db::testing
