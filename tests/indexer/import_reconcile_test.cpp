#include "indexer/import_reconcile.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "db/graph_db/edges.hpp"
#include "import_fixture.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::edge_text;
using testing::import_of;
using testing::ImportIndex;
using testing::node;
using List = std::vector<std::string>;

class ImportReconcile : public ::testing::Test, protected ImportIndex {
protected:
  PathRules rules{.root = root};
};

// Rust imports come from a real parse; the stored nodes are made by hand and have names the file does not
// declare, so they start from the first stored node by line, then id.
TEST_F(ImportReconcile, ResolvesEveryFileAgainstTheStoredGraphAndCountsTheRowsItStores) {
  store("src/main.rs", "use crate::net::wire::Client;\n",
        {node("src/main.rs", "beta", 4), node("src/main.rs", "alpha", 4), node("src/main.rs", "late", 9)});
  store("src/other.rs", "use crate::net::wire::Client;\n", {});  // failed in the batch: no nodes
  dir.write("src/plain.rs", "fn f() {}\n");
  EXPECT_EQ(reconcile_imports(db, rules).edges_added, 0u);

  store("src/net/wire.rs", "pub struct Client;\n", {node("src/net/wire.rs", "Client", 1)});
  EXPECT_EQ(reconcile_imports(db, rules).edges_added, 1u);
  EXPECT_EQ(import_edges(), List{edge_text("src/main.rs::alpha", "src/net/wire.rs::Client", 1, 0.8)});
  EXPECT_EQ(reconcile_imports(db, rules).edges_added, 0u);  // already there: nothing new is stored
  EXPECT_EQ(import_edges().size(), 1u);
}

TEST_F(ImportReconcile, KeepsToTheIndexableFiles) {
  store("src/main.rs", "use crate::net::wire::Client;\n", {node("src/main.rs", "main", 1)});
  store("src/net/wire.rs", "pub struct Client;\n", {node("src/net/wire.rs", "Client", 1)});
  rules.excluded_paths = {root / "src"};
  EXPECT_EQ(reconcile_imports(db, rules).edges_added, 0u);
  EXPECT_TRUE(import_edges().empty());
}

TEST_F(ImportReconcile, ARootThatCannotBeListedIsAnError) {
  rules.root = root / "gone";
  EXPECT_THROW(reconcile_imports(db, rules), Error);
}

TEST_F(ImportReconcile, ABatchResolvesOnceAllItsFilesAreStored) {
  // a.ts is stored first and imports b.ts, which comes later in the same batch.
  store("a.ts", "import { b } from './b';\n", {node("a.ts", "a", 2)});
  const std::vector<StoredFile> kept{{"a.ts", {import_of("./b", {"b"}, "a.ts", 1, "a.ts#a")}}};
  const symbol_resolver::SymbolResolver early(root, db);
  EXPECT_EQ(store_import_edges(db, early, kept).edges_added, 0u);

  store("b.ts", "export function b() {}\n", {node("b.ts", "b", 1)});
  const symbol_resolver::SymbolResolver resolver(root, db);
  EXPECT_EQ(store_import_edges(db, resolver, kept).edges_added, 1u);
  EXPECT_EQ(import_edges(), List{edge_text("a.ts::a", "b.ts::b", 1, 1.0)});
}

// Saving lib.py again deletes its nodes, and with them every edge into them.
TEST_F(ImportReconcile, EdgesIntoASavedFileAreReattachedByFqn) {
  store("lib.py", "", {node("lib.py", "helper", 1), node("lib.py", "shown", 4), node("lib.py", "gone", 7)});
  store("app.py", "", {node("app.py", "first", 3), node("app.py", "main", 6)});
  store("lib_test.py", "", {node("lib_test.py", "test_helper", 2)});
  const auto edge = [](std::string from, std::string to, std::string type, uint32_t line, float confidence) {
    return db::Edge{.source_id = std::move(from),
                    .target_id = std::move(to),
                    .type = std::move(type),
                    .call_site_line = line,
                    .confidence = confidence};
  };
  db::insert_edges(db, {edge("app.py#first", "lib.py#helper", "IMPORTS", 1, 1.0f),
                        edge("app.py#first", "lib.py#gone", "IMPORTS", 1, 1.0f),
                        edge("lib_test.py#test_helper", "lib.py#shown", "IMPORTS", 1, 0.8f),
                        edge("lib_test.py#test_helper", "lib.py#helper", "IMPORTS", 1, 0.8f),
                        edge("lib.py#shown", "lib.py#helper", "IMPORTS", 4, 1.0f),
                        edge("app.py#main", "lib.py#helper", "CALLS", 7, 0.9f)});

  const std::vector<HeldImport> held = hold_incoming_imports(db, "lib.py");
  EXPECT_EQ(held, (std::vector<HeldImport>{{"app.py#first", "lib.py::gone", 1, 1.0f},
                                           {"app.py#first", "lib.py::helper", 1, 1.0f},
                                           {"lib_test.py#test_helper", "lib.py::helper", 1, 0.8f},
                                           {"lib_test.py#test_helper", "lib.py::shown", 1, 0.8f}}));
  db::delete_file(db, "lib.py");
  EXPECT_TRUE(import_edges().empty());

  db::Node helper = node("lib.py", "helper", 2);
  helper.id = "lib.py#helper-2";
  store("lib.py", "", {helper, node("lib.py", "shown", 5, false)});
  EXPECT_EQ(reattach_imports(db, "lib.py", held), 2u);
  EXPECT_EQ(import_edges(), (List{edge_text("app.py::first", "lib.py::helper", 1, 1.0),
                                  edge_text("lib_test.py::test_helper", "lib.py::helper", 1, 0.8)}));
}

}  // namespace
}  // namespace zarn::indexer::incremental
