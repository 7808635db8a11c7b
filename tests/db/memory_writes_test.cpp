// The index's writes into agent memory's tables: stale observations and stored AST differences.
#include "db/graph_db/memory_writes.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "db/fixture.hpp"
#include "support/log_capture.hpp"

namespace zarn::db {
namespace {

using testing::count;
using testing::exec;

class MemoryWritesTest : public testing::IndexTest {
protected:
  // Observation `id` linked to `node` in `alias`.
  void observe(int id, const std::string& node, const std::string& alias = "primary") {
    exec(db, "INSERT OR IGNORE INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1)");
    db.connection()
        ->prepare(
            "INSERT OR IGNORE INTO observations (id, session_id, type, content, created_at) VALUES (?, 's', "
            "'note', 'c', 1)")
        .bind_all(id)
        .run();
    db.connection()
        ->prepare("INSERT INTO observation_node_links (observation_id, node_id, repo_alias) VALUES (?, ?, ?)")
        .bind_all(id, node, alias)
        .run();
  }
};

TEST_F(MemoryWritesTest, MarksLinkedObservationsStaleInChunksOfOneAlias) {
  // 250 ids take three statements; the last one holds the linked node.
  std::vector<std::string> ids;
  for (int i = 0; i < 250; ++i) ids.push_back("n" + std::to_string(i));
  observe(1, "n249");
  observe(2, "n0", "other-repo");
  observe(3, "unchanged");

  zarn::testing::LogCapture logs;
  EXPECT_EQ(mark_observations_stale(db, ids, "primary"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM observations WHERE stale = 1"), 1);
  EXPECT_EQ(count(db, "SELECT id FROM observations WHERE stale = 1"), 1);
  EXPECT_EQ(
      logs.messages(log::Level::info),
      std::vector<std::string>{"1 observations marked stale due to 250 node changes in repo 'primary'"});

  logs.clear();
  EXPECT_EQ(mark_observations_stale(db, ids, "primary"), 0);  // already stale
  EXPECT_TRUE(logs.records().empty());
}

TEST_F(MemoryWritesTest, StoresAstDiffsUntilOneFails) {
  exec(
      db,
      "INSERT INTO file_changes (id, file_path, change_type, detected_at) VALUES (7, 'a.py', 'modified', 1)");
  const std::vector<AstDiff> diffs = {
      {"a.py::f", AstDiffKind::signature_changed, "`f` signature changed", "f()", "f(x)"},
      {"a.py::g", AstDiffKind::renamed, "`g` renamed to `h`", "", "", "a.py::h"}};
  EXPECT_EQ(insert_ast_diffs(db, 7, diffs), 2);
  {
    auto lease = db.connection();
    auto rows = lease->prepare(
        "SELECT symbol_fqn, diff_type, summary, old_snippet, new_snippet FROM ast_diffs ORDER BY id");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text(1), "signature_changed");
    EXPECT_EQ(rows.optional_text(4), "f(x)");
    ASSERT_TRUE(rows.step());
    EXPECT_EQ(rows.text(0), "a.py::g");  // the new name is not stored
    EXPECT_EQ(rows.text(1), "renamed");
  }

  // No such file change: the foreign key refuses the row.
  EXPECT_THROW(insert_ast_diffs(db, 99, diffs), Error);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM ast_diffs"), 2);
}

}  // namespace
}  // namespace zarn::db
