// Opening an index, its upkeep, maintenance and health, and readers beside a writer of another process.

#include <fmt/core.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <random>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/schema.hpp"
#include "fixture.hpp"
#include "support/damaged_file.hpp"

namespace zarn::db::testing {
namespace {

void write_random_bytes(const fs::path& path) {
  std::mt19937 random(7);
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  for (int i = 0; i < 8192; ++i) out.put(static_cast<char>(random()));
}

std::string error_chain(const std::function<void()>& body) {
  try {
    body();
  } catch (const Error& e) {
    return e.report();
  }
  return "";
}

TEST(OpenIndex, CreatesTheFolderAndTheFile) {
  TempDir dir;
  const fs::path path = dir.path() / "a" / "b" / "index.db";
  GraphDb db = GraphDb::open(path);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_EQ(read_schema_version(db.pool()), "7");
}

TEST(OpenIndex, RefusesAFileOfRandomBytes) {
  TempDir dir;
  const fs::path path = dir.path() / "index.db";
  write_random_bytes(path);
  const std::string read_write = error_chain([&] { GraphDb::open(path); });
  EXPECT_NE(read_write.find("Cannot open DB at " + path.string()), std::string::npos) << read_write;
  EXPECT_NE(read_write.find("file is not a database"), std::string::npos) << read_write;
  const std::string read_only = error_chain([&] { GraphDb::open_read_only(path); });
  EXPECT_NE(read_only.find("Cannot open DB read-only at " + path.string()), std::string::npos) << read_only;
  EXPECT_NE(error_chain([&] { GraphDb::open_read_only(dir.path() / "missing.db"); }), "");
  EXPECT_FALSE(fs::exists(dir.path() / "missing.db"));
}

TEST_F(IndexTest, OpenClearsSkeletonsOfAnOlderGeneration) {
  Node node = make_node("a", "alpha", "a.rs");
  node.skeleton_standard = "old";
  add_nodes(db, {node});
  exec(db, "UPDATE meta SET value = '1' WHERE key = 'skeleton_generation'");
  db.close();
  {
    LogCapture log;
    GraphDb again = GraphDb::open(path);
    EXPECT_EQ(get_node_by_id(again, "a")->skeleton_standard, std::nullopt);
    EXPECT_EQ(get_meta(again, "skeleton_generation"), "2");
    EXPECT_TRUE(log.contains("Cleared 1 cached skeletons written by an older generation —"));
    exec(again, "UPDATE nodes SET skeleton_standard = 'new'");
  }
  GraphDb third = GraphDb::open(path);
  EXPECT_EQ(get_node_by_id(third, "a")->skeleton_standard, "new");
}

TEST_F(IndexTest, OpenFillsMissingSearchTexts) {
  Node node = make_node("a", "parseFile", "a.rs");
  node.signature = "fn parseFile(path: &str)";
  add_nodes(db, {node, make_node("b", "x1", "a.rs")});
  exec(db, "UPDATE nodes SET search_text = NULL");
  db.close();
  LogCapture log;
  GraphDb again = GraphDb::open(path);
  EXPECT_TRUE(log.contains("Back-filling search_text (v6 migration)"));
  EXPECT_EQ(again.connection()->prepare("SELECT search_text FROM nodes WHERE id = 'a'").scalar_text(),
            "parse file fn parse file path str");
  EXPECT_EQ(again.connection()->prepare("SELECT search_text FROM nodes WHERE id = 'b'").scalar_text(), "x1");
  EXPECT_EQ(count(again, "SELECT COUNT(*) FROM nodes_fts WHERE nodes_fts MATCH 'search_text : str'"), 1);
  EXPECT_NO_THROW(exec(again, "INSERT INTO nodes_fts(nodes_fts, rank) VALUES('integrity-check', 1)"));
}

TEST(DbHealthOf, MapsCorruptionAndEverythingElse) {
  EXPECT_EQ(health_from_error(DbError(267, "database disk image is malformed")), DbHealth::Corrupt);
  EXPECT_EQ(health_from_error(DbError(11, "malformed")), DbHealth::Corrupt);
  EXPECT_EQ(health_from_error(DbError(26, "file is not a database")), DbHealth::Corrupt);
  EXPECT_EQ(health_from_error(DbError(5, "database is locked")), DbHealth::Unavailable);
  EXPECT_EQ(health_from_error(Error("timed out waiting for a connection")), DbHealth::Unavailable);
}

TEST_F(IndexTest, ProbeTellsACorruptFileFromAClosedOne) {
  add_nodes(db, {make_node("a", "alpha", "a.rs")});
  EXPECT_EQ(probe_health(db, ProbeDepth::Pages), DbHealth::Healthy);
  checkpoint_truncate(db);
  // Overwritten by another process: this one keeps its connections, and so its locks.
  if (pid_t child = fork(); child == 0) {
    write_random_bytes(path);
    _exit(0);
  } else {
    int status = 0;
    waitpid(child, &status, 0);
  }
  EXPECT_EQ(probe_health(db, ProbeDepth::Pages), DbHealth::Corrupt);
  EXPECT_FALSE(is_healthy(db));
  db.close();
  EXPECT_EQ(probe_health(db, ProbeDepth::Pages), DbHealth::Unavailable);
  EXPECT_THROW(db.connection(), Error);
}

// Each table is checked on a reader of its own: damage deep inside any of them decides the verdict, though
// the first and last rows read well.
TEST_F(IndexTest, ProbeFindsDamagedPagesDeepInsideEachTable) {
  for (std::string_view table : {"nodes", "edges", "file_cache"}) {
    SCOPED_TRACE(table);
    const fs::path damaged = dir.path() / fmt::format("{}.db", table);
    GraphDb index = GraphDb::open(damaged);
    std::vector<Node> nodes;
    std::vector<Edge> edges;
    for (int i = 0; i < 1000; ++i) {
      const std::string file = fmt::format("src/module_{:04}/handlers.py", i);
      nodes.push_back(make_node(fmt::format("n{}", i), fmt::format("handler_{}", i), file));
      if (i > 0) edges.push_back(make_edge(fmt::format("n{}", i), fmt::format("n{}", i - 1)));
      upsert_file_cache(index, file, std::string(64, static_cast<char>('a' + i % 26)), 1);
    }
    add_nodes(index, nodes);
    insert_edges(index, edges);
    ASSERT_EQ(probe_health(index, ProbeDepth::Pages), DbHealth::Healthy);
    zarn::testing::overwrite_middle_pages(damaged, table, 2);
    EXPECT_EQ(probe_health(index, ProbeDepth::Rows), DbHealth::Healthy);
    EXPECT_EQ(probe_health(index, ProbeDepth::Pages), DbHealth::Corrupt);
  }
}

TEST_F(IndexTest, AReaderWorksBesideAWriterOfAnotherProcess) {
  add_nodes(db, {make_node("a", "alpha", "a.rs")});
  int to_parent[2], to_child[2];
  ASSERT_EQ(pipe(to_parent), 0);
  ASSERT_EQ(pipe(to_child), 0);
  pid_t child = fork();
  if (child == 0) {
    int code = 1;
    try {
      GraphDb writer = GraphDb::connect(path);
      Transaction tx(writer.pool());
      tx->execute(
          "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES ('b.rs', 'h', "
          "1, 0)");
      char signal = 'w';
      if (write(to_parent[1], &signal, 1) != 1 || read(to_child[0], &signal, 1) != 1) _exit(2);
      tx.commit();
      code = 0;
    } catch (...) {
    }
    _exit(code);
  }
  char signal = 0;
  ASSERT_EQ(read(to_parent[0], &signal, 1), 1);
  // The writer holds its write lock; reading goes on, and sees the last commit.
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM file_cache"), 1);
  EXPECT_EQ(get_node_by_id(db, "a")->name, "alpha");
  ASSERT_EQ(write(to_child[1], &signal, 1), 1);
  int status = 0;
  waitpid(child, &status, 0);
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM file_cache"), 2);
  for (int fd : {to_parent[0], to_parent[1], to_child[0], to_child[1]}) close(fd);
}

TEST_F(IndexTest, MaintenanceRunsAndClearAllKeepsMemory) {
  add_nodes(db, {make_node("a", "alpha", "a.rs"), make_node("b", "beta", "b.rs")});
  exec(db,
       "INSERT INTO edges (source_id, target_id, type) VALUES ('a', 'b', 'CALLS');"
       "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1)");
  EXPECT_NO_THROW(optimize(db));
  EXPECT_NO_THROW(checkpoint_truncate(db));
  clear_all(db);
  for (auto table : {"edges", "nodes", "file_cache"}) {
    EXPECT_EQ(count(db, std::string("SELECT COUNT(*) FROM ") + table), 0) << table;
  }
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM sessions"), 1);
  EXPECT_EQ(count(db, "SELECT COUNT(*) FROM meta WHERE key = 'schema_version'"), 1);
}

TEST(WithSchemaRetry, RetriesOnlyAMissingTable) {
  LogCapture log;
  int calls = 0;
  EXPECT_EQ(with_schema_retry("step",
                              [&] {
                                if (++calls < 3) throw DbError(1, "no such table: nodes");
                                return 7;
                              }),
            7);
  EXPECT_TRUE(log.contains("step: succeeded on attempt 3 after a transient schema error"));
  calls = 0;
  EXPECT_THROW(with_schema_retry("step", [&] { ++calls, throw DbError(1, "no such table: x"); }), DbError);
  EXPECT_EQ(calls, 3);
  calls = 0;
  EXPECT_THROW(with_schema_retry("step", [&] { ++calls, throw DbError(5, "database is locked"); }), DbError);
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace zarn::db::testing
