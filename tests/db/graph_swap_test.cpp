// Putting a graph built beside the live index in place, and carrying memory out of a damaged index.

#include "db/graph_db/graph_swap.hpp"

#include <gtest/gtest.h>

#include <fstream>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/fts_search.hpp"
#include "fixture.hpp"
#include "support/damaged_file.hpp"

namespace zarn::db::testing {
namespace {

using zarn::testing::overwrite_middle_pages;
using zarn::testing::truncate_file;

constexpr std::string_view kMemory =
    "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1);"
    "INSERT INTO observations (session_id, type, content, created_at) VALUES ('s', 'note', 'kept', 1);";

int64_t names(const GraphDb& db, std::string_view name) {
  return count(db, fmt::format("SELECT count(*) FROM nodes_fts WHERE nodes_fts MATCH '{}'", name));
}

// Each node's and file's rowid with its key.
std::vector<std::string> rows_of(const GraphDb& db) {
  std::vector<std::string> rows;
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT 'node ' || rowid || ' ' || id FROM nodes UNION ALL "
      "SELECT 'file ' || rowid || ' ' || file_path FROM file_cache ORDER BY 1");
  while (statement.step()) rows.push_back(statement.text(0));
  return rows;
}

TEST(GraphSwap, ReadersSeeTheOldGraphUntilTheCommitAndMemoryStays) {
  TempDir dir;
  const fs::path live_path = dir.path() / "index.db";
  GraphDb live = GraphDb::connect(live_path);
  add_nodes(live, {make_node("old", "oldname", "old.rs")});
  exec(live, kMemory);
  set_meta(live, kFullIndexPendingKey, "1");
  std::vector<std::string> built_rows;
  {
    // Built as a full index builds it: a journal in memory, never a log beside it.
    GraphDb built = GraphDb::connect_scratch(building_path(live_path));
    EXPECT_EQ(built.connection()->prepare("PRAGMA journal_mode").scalar_text(), "memory");
    // A gap in the rowids, which the full-text table and the file words point at.
    add_nodes(built, {make_node("n1", "fresh", "a.rs"), make_node("gone", "gone", "g.rs"),
                      make_node("n2", "other", "b.rs")});
    exec(built, "DELETE FROM file_cache WHERE file_path = 'g.rs'");
    set_meta(built, "indexed_at_commit", "abc");
    built_rows = rows_of(built);
  }
  EXPECT_FALSE(fs::exists(building_path(live_path).native() + "-wal"));
  // A reader inside its snapshot keeps the old graph while the swap commits.
  Lease reader = live.connection();
  reader->execute("BEGIN");
  EXPECT_EQ(reader->prepare("SELECT count(*) FROM nodes").scalar_integer(), 1);
  const SwapStats stats = replace_graph(live, building_path(live_path));
  EXPECT_EQ(stats.nodes, 2);
  EXPECT_EQ(reader->prepare("SELECT count(*) FROM nodes").scalar_integer(), 1);
  reader->execute("COMMIT");

  EXPECT_EQ(rows_of(live), built_rows);
  EXPECT_EQ(count(live, "SELECT count(*) FROM file_cache"), 2);
  EXPECT_EQ(count(live, "SELECT count(*) FROM observations WHERE content = 'kept'"), 1);
  EXPECT_EQ(get_meta(live, "indexed_at_commit"), "abc");
  EXPECT_EQ(get_meta(live, kFullIndexPendingKey), "");
  EXPECT_EQ(names(live, "fresh"), 1);
  EXPECT_EQ(names(live, "oldname"), 0);
  exec(live, "INSERT INTO nodes_fts(nodes_fts) VALUES('integrity-check')");
  // The triggers are back: a node stored after the swap is found by name.
  add_nodes(live, {make_node("n3", "later", "c.rs")});
  EXPECT_EQ(names(live, "later"), 1);
}

TEST(GraphSwap, AFailedSwapLeavesTheLiveGraph) {
  TempDir dir;
  GraphDb live = GraphDb::connect(dir.path() / "index.db");
  add_nodes(live, {make_node("old", "oldname", "old.rs")});
  EXPECT_THROW(replace_graph(live, dir.path() / "missing.db"), Error);
  EXPECT_EQ(count(live, "SELECT count(*) FROM nodes"), 1);
  EXPECT_EQ(names(live, "oldname"), 1);
}

// An observation near the start of the file, then two thousand log rows that fill most of it, the last at
// `created_at` 1999.
void fill_memory(const fs::path& path) {
  GraphDb damaged = GraphDb::connect(path);
  exec(damaged, kMemory);
  exec(damaged,
       "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < 1999) "
       "INSERT INTO tool_call_log (session_id, tool_name, created_at) SELECT 's', printf('%.200c', 'x'), i "
       "FROM n");
}

// Overwritten pages are read past; of a file cut short, what is left is read.
TEST(DamagedIndex, MovedAsideWithTheMemoryThatCanStillBeRead) {
  struct Case {
    std::string_view name;
    void (*damage)(const fs::path&);
    bool last_row_kept;
  };
  const Case cases[] = {
      {"two pages overwritten",
       [](const fs::path& path) { overwrite_middle_pages(path, "tool_call_log", 2); }, true},
      {"cut to half its length", [](const fs::path& path) { truncate_file(path, 0.5); }, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const fs::path path = dir.path() / "index.db";
    fill_memory(path);
    c.damage(path);
    const fs::path aside = move_damaged_aside(path, "20260101T000000Z");
    EXPECT_EQ(aside, dir.path() / "index.db.corrupt-20260101T000000Z");
    EXPECT_FALSE(fs::exists(path));
    GraphDb fresh = GraphDb::connect(path);
    const int64_t carried = carry_memory_rows(fresh, aside);
    EXPECT_GT(carried, 500);
    EXPECT_LT(carried, 2002);
    EXPECT_EQ(count(fresh, "SELECT count(*) FROM observations WHERE content = 'kept'"), 1);
    EXPECT_EQ(count(fresh, "SELECT count(*) FROM tool_call_log WHERE created_at = 1999"), c.last_row_kept);
    EXPECT_TRUE(fs::exists(aside));
  }
}

TEST(DamagedIndex, NothingIsCarriedFromAFileThatIsNoDatabase) {
  TempDir dir;
  const fs::path aside = dir.path() / "index.db.corrupt-x";
  std::ofstream(aside) << std::string(8192, 'x');
  GraphDb fresh = GraphDb::connect(dir.path() / "index.db");
  EXPECT_EQ(carry_memory_rows(fresh, aside), 0);
}

}  // namespace
}  // namespace zarn::db::testing
