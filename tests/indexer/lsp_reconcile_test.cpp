// Graph edges restored from language-server edges after a file's nodes were replaced.
#include "indexer/lsp_reconcile.hpp"

#include <gtest/gtest.h>

#include "db/fixture.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lsp_edges.hpp"

namespace zarn::indexer::incremental {
namespace {

using db::testing::count;
using db::testing::make_edge;
using db::testing::make_node;

db::LspEdge lsp(std::string source, std::string target) {
  return {.source_fqn = std::move(source),
          .target_fqn = std::move(target),
          .edge_type = "CALLS",
          .language = "python"};
}

class LspReconcileTest : public db::testing::IndexTest {
protected:
  void SetUp() override {
    db::testing::add_nodes(
        db, {make_node("caller", "caller", "src/c.py"), make_node("save", "save", "src/a_b.py"),
             make_node("load", "load", "src/a_b.py"), make_node("other", "other", "src/aXb.py")});
  }
};

TEST_F(LspReconcileTest, RestoresMissingEdgesIntoTheFile) {
  db::upsert_lsp_edges(db, {lsp("src/c.py::caller", "src/a_b.py::save"),
                            lsp("src/c.py::caller", "src/a_b.py::gone"),     // its target was removed
                            lsp("src/a_b.py::save", "src/a_b.py::save"),     // one node
                            lsp("src/c.py::caller", "src/a_b.py::load"),     // linked already, as an import
                            lsp("src/c.py::caller", "src/aXb.py::other")});  // "_" is no wildcard
  db::insert_edge(db, make_edge("caller", "load", "IMPORTS"));

  EXPECT_EQ(reconcile_lsp_edges(db, "src/a_b.py"), 1u);
  const std::vector<db::Neighbor> out = db::get_outgoing_edges(db, "caller");
  ASSERT_EQ(out.size(), 2u);
  EXPECT_EQ(out[0].edge.target_id, "save");
  EXPECT_EQ(out[0].edge.type, "CALLS");
  EXPECT_EQ(out[0].edge.call_site_line, std::nullopt);
  EXPECT_EQ(out[0].edge.confidence, 1.0f);
  EXPECT_EQ(out[1].edge.type, "IMPORTS");

  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM lsp_edges"), 5);  // rows that resolve to nothing stay
  EXPECT_EQ(reconcile_lsp_edges(db, "src/a_b.py"), 0u);
}

}  // namespace
}  // namespace zarn::indexer::incremental
