#include <fmt/core.h>
#include <gtest/gtest.h>

#include <stop_token>
#include <thread>

#include "base/json.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/file_words.hpp"
#include "db/graph_db/fts_search.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/batch_sync.hpp"
#include "indexer/coverage.hpp"
#include "indexer/derived_passes.hpp"
#include "indexer/derived_refresh.hpp"
#include "indexer/file_sync/fill_words.hpp"
#include "indexer/file_sync/reading.hpp"
#include "indexer/file_sync/store.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/manifest.hpp"
#include "indexer/sync_file.hpp"
#include "platform/fs.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::GitRepo;
using testing::LogCapture;
using testing::TempDir;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp =
    "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n";

int64_t count(const db::GraphDb& db, std::string_view sql) {
  return db.connection()->prepare(sql).scalar_integer().value_or(-1);
}

std::vector<std::string> fqns(const db::GraphDb& db, std::string_view file) {
  std::vector<std::string> out;
  for (const db::Node& node : db::get_nodes_by_file(db, file)) out.push_back(node.fqn);
  return out;
}

// The indexes of `db` by name, and those of a database just created beside it.
std::vector<std::string> index_names(const db::GraphDb& db) {
  std::vector<std::string> out;
  auto lease = db.connection();
  db::Statement rows = lease->prepare("SELECT name FROM sqlite_master WHERE type = 'index' ORDER BY name");
  while (rows.step()) out.push_back(rows.text(0));
  return out;
}

std::vector<std::string> fresh_index_names(const TempDir& dir) {
  return index_names(db::GraphDb::open(dir.path() / "fresh" / "index.db"));
}

// A small Python repository below `base`, and its indexer.
class SyncTest : public ::testing::Test {
protected:
  explicit SyncTest(std::string_view below = "") : root(dir.path() / below) {
    write("lib.py", kLib);
    write("app.py", kApp);
    write("secrets.py", "TOKEN = 'x'\n");
    write(".env", "TOKEN=x\n");
  }

  fs::path write(std::string_view relative, std::string_view content) const {
    return dir.write((fs::path(root.lexically_relative(dir.path())) / relative).string(), content);
  }
  IncrementalIndexer& indexer() {
    if (!indexer_) {
      indexer_.emplace(root, std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn" / "index.db")));
    }
    return *indexer_;
  }
  const db::GraphDb& db() { return indexer().db(); }

  TempDir dir;
  fs::path root;

private:
  std::optional<IncrementalIndexer> indexer_;
};

// A syntax error in any language is remembered with its file until a parse of it comes out clean.
TEST_F(SyncTest, FilesThatParseOnlyInPartAreNamedInTheCoverageReport) {
  write("broken.py", "def ok():\n    pass\n\ndef broken(:\n    pass\n");
  run_full_index(indexer());
  EXPECT_EQ(count(db(), "SELECT parse_error_line FROM file_cache WHERE file_path = 'broken.py'"), 4);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM file_cache WHERE parse_error_line IS NOT NULL"), 1);
  EXPECT_EQ(read_coverage(root)->partly_parsed, (std::vector<std::string>{"broken.py (line 4)"}));

  write("broken.py", "def ok():\n    pass\n");
  sync_single_file(indexer(), root / "broken.py", std::nullopt);
  EXPECT_EQ(db::partly_parsed_files(db(), 10).total, 0u);
}

TEST_F(SyncTest, AFullIndexStoresEveryFileOnceAndFillsTheFullTextTable) {
  const SyncStats stats = run_full_index(indexer());
  EXPECT_EQ(stats.files_processed, 2u);
  EXPECT_EQ(stats.nodes_added, 3u);
  EXPECT_EQ(fqns(db(), "app.py"), (std::vector<std::string>{"app.py::first", "app.py::main"}));
  EXPECT_EQ(fqns(db(), "secrets.py"), std::vector<std::string>{});
  EXPECT_EQ(count(db(), "SELECT node_count FROM file_cache WHERE file_path = 'app.py'"), 2);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM file_cache"), 2);
  // Filled once, after the store, and kept in step again from then on.
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM nodes_fts"), 3);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM sqlite_master WHERE type = 'trigger' AND name LIKE 'nodes_a_'"),
            3);
  EXPECT_EQ(db::get_meta(db(), "full_index_pending"), "");
  EXPECT_TRUE(db::get_meta(db(), "indexed_at_ts")->ends_with("+00:00"));
  // The indexes it set aside while storing are built again.
  EXPECT_EQ(index_names(db()), fresh_index_names(dir));
  EXPECT_TRUE(platform::file_info(root / ".zarn" / "coverage.json"));

  write("lib.py", "def helper(x):\n    return x\n\ndef other():\n    pass\n");
  EXPECT_EQ(sync_single_file(indexer(), root / "lib.py", std::nullopt).nodes_added, 2u);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM nodes_fts"), 4);
}

TEST_F(SyncTest, ASecondFullIndexClearsAReindexRequest) {
  db::set_meta(db(), "reindex_required", "parser-3.2.0");
  LogCapture logs;
  run_full_index(indexer());
  EXPECT_EQ(db::get_meta(db(), "reindex_required"), "");
  const std::vector<std::string> info = logs.messages(log::Level::info);
  EXPECT_NE(
      std::find(info.begin(), info.end(),
                "index rebuilt: parser 3.2.0 adds doc comments and C# properties (" + root.string() + ")"),
      info.end());
}

TEST_F(SyncTest, AnUnreadableRootCostsNothing) {
  run_full_index(indexer());
  IncrementalIndexer elsewhere(root / "missing", indexer().shared_db());
  EXPECT_THROW(run_full_index(elsewhere), Error);
  EXPECT_EQ(db::get_meta(db(), "full_index_pending"), "");
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM nodes"), 3);
}

// "first -> helper (IMPORTS, line 1)" and the like: the edges between the two files.
std::vector<std::string> cross_file_edges(const db::GraphDb& db) {
  std::vector<std::string> out;
  auto lease = db.connection();
  db::Statement rows = lease->prepare(
      "SELECT s.name, t.name, e.type, e.call_site_line, e.confidence FROM edges e\n"
      "JOIN nodes s ON s.id = e.source_id JOIN nodes t ON t.id = e.target_id\n"
      "WHERE s.file_path <> t.file_path ORDER BY s.name, t.name, e.type");
  while (rows.step()) {
    const std::optional<int64_t> line = rows.optional_integer(3);
    out.push_back(fmt::format("{} -> {} ({}, {}, {})", rows.text(0), rows.text(1), rows.text(2),
                              line ? std::to_string(*line) : "-", static_cast<float>(rows.real(4))));
  }
  return out;
}

TEST_F(SyncTest, AFullIndexResolvesImportsAndCallsOnce) {
  LogCapture logs;
  const SyncStats stats = run_full_index(indexer());
  const std::vector<std::string> expected{"first -> helper (IMPORTS, 1, 1)",
                                          "main -> helper (CALLS, 7, 0.9)"};
  EXPECT_EQ(cross_file_edges(db()), expected);
  // The two top-level functions contain nothing: the import and the call, each counted once.
  EXPECT_EQ(stats.edges_added, 2u);
  EXPECT_EQ(logs.messages(log::Level::warn), std::vector<std::string>{});
  EXPECT_GT(count(db(), "SELECT COUNT(*) FROM node_embeddings"), 0);
}

// The imports into a file survive its save; its own imports resolve in the same sync; what memory knew of
// the old nodes goes stale, the recorded change gets its differences, and the language servers' edges of the
// file, kept by name, come back on its new nodes: as one edge where the scan finds the call too.
TEST_F(SyncTest, AFileSyncResolvesImportsAndRecordsWhatChanged) {
  run_full_index(indexer());
  const std::string old_helper = db::get_node_by_fqn(db(), "lib.py::helper")->id;
  db().connection()->execute(
      "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1);\n"
      "INSERT INTO observations (id, session_id, type, content, created_at) VALUES (1, 's', 'note', 'c', "
      "1);\n"
      "INSERT INTO file_changes (id, file_path, change_type, detected_at) VALUES (7, 'lib.py', 'modified', "
      "1);\n"
      "INSERT INTO lsp_edges (source_fqn, target_fqn, edge_type, resolved_at)\n"
      "  VALUES ('app.py::main', 'lib.py::helper', 'CALLS', 1), ('lib.py::helper', 'app.py::main', 'CALLS', "
      "1)");
  db().connection()
      ->prepare("INSERT INTO observation_node_links (observation_id, node_id, repo_alias) VALUES (1, ?, ?)")
      .bind_all(old_helper, dir.path().filename().string())
      .run();

  write("lib.py", "def helper(x, y):\n    return x\n");
  const SyncStats stats = sync_single_file(indexer(), root / "lib.py", 7);
  EXPECT_EQ(stats.files_processed, 1u);
  EXPECT_EQ(stats.edges_added, 2u);  // the import and the call from app.py, attached again
  const std::vector<std::string> expected{"first -> helper (IMPORTS, 1, 1)", "helper -> main (CALLS, -, 1)",
                                          "main -> helper (CALLS, 7, 0.9)"};
  EXPECT_EQ(cross_file_edges(db()), expected);
  EXPECT_EQ(count(db(), "SELECT stale FROM observations WHERE id = 1"), 1);
  EXPECT_EQ(count(db(),
                  "SELECT COUNT(*) FROM ast_diffs WHERE file_change_id = 7 AND "
                  "symbol_fqn = 'lib.py::helper' AND diff_type = 'signature_changed'"),
            1);
  // app.py's two functions reached lib.py's helper before the save.
  EXPECT_EQ(count(db(),
                  "SELECT COUNT(*) FROM stale_refs s JOIN nodes n ON n.id = s.node_id "
                  "WHERE n.file_path = 'app.py'"),
            2);

  // A new name over the same body is a rename, not a removal and an addition.
  db().connection()->execute(
      "INSERT INTO file_changes (id, file_path, change_type, detected_at) VALUES (8, 'lib.py', 'modified', "
      "1)");
  write("lib.py", "def assist(x, y):\n    return x\n");
  sync_single_file(indexer(), root / "lib.py", 8);
  EXPECT_EQ(count(db(),
                  "SELECT COUNT(*) FROM ast_diffs WHERE file_change_id = 8 AND diff_type = 'renamed' "
                  "AND summary = '`helper` renamed to `assist`'"),
            1);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM ast_diffs WHERE file_change_id = 8"), 1);
  write("lib.py", kLib);
  sync_single_file(indexer(), root / "lib.py", std::nullopt);

  // app.py's own import and call are resolved by its own sync, without a second pass.
  write("app.py", std::string(kApp) + "\n");
  EXPECT_EQ(sync_single_file(indexer(), root / "app.py", std::nullopt).edges_added, 2u);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM edges WHERE type = 'IMPORTS'"), 1);
}

// Each save leaves the edges of a fresh index at once: the calls into a saved file come back with it, an
// import of a file that appears later resolves, and a call whose candidates changed loses its old edge.
TEST_F(SyncTest, ASaveLeavesTheEdgesOfAFreshIndex) {
  struct Case {
    std::string_view what;
    std::string_view file;
    std::string_view content;
  };
  constexpr Case kCases[] = {
      {"a saved callee", "lib.py", "def helper(x):\n    return x + 1\n"},
      {"an import of a file that appears later", "late.py", "def late():\n    return 2\n"},
      {"a second definition of the called name", "other.py", "def helper(x):\n    return 3\n"},
      {"the first definition removed", "lib.py", "def unrelated():\n    return 4\n"},
  };
  write("app.py", std::string(kApp) + "from late import late\n\ndef last():\n    return late()\n");
  run_full_index(indexer());
  for (const Case& c : kCases) {
    write(c.file, c.content);
    sync_single_file(indexer(), root / c.file, std::nullopt);
    EXPECT_EQ(testing::drift(testing::read_index(db()), testing::fresh_index_of(root)),
              std::vector<std::string>{})
        << c.what;
  }
}

// A process that ends between a save's commit and the calls that come back after it leaves the refresh
// recorded with the rows, and that refresh brings the calls back.
TEST_F(SyncTest, CallsIntoASavedFileLostToAnEndComeBackWithTheRecordedRefresh) {
  run_full_index(indexer());
  run_derived_passes(db(), root);
  note_refresh_pending(db(), false);
  write("lib.py", "def helper(x):\n    return x + 1\n");
  store_reading(indexer(),
                read_for_sync(indexer(), root / "lib.py", read_rules(root, false),
                              [&](const std::string& relative) { return db::get_file_hash(db(), relative); }),
                {});
  EXPECT_TRUE(refresh_pending(db()));
  EXPECT_NE(testing::drift(testing::read_index(db()), testing::fresh_index_of(root)),
            std::vector<std::string>{});
  run_derived_passes(db(), root);
  EXPECT_EQ(testing::drift(testing::read_index(db()), testing::fresh_index_of(root)),
            std::vector<std::string>{});
}

// A full index keeps the language-server rows and copies them into its graph again, where the scan did not
// find the call itself.
TEST_F(SyncTest, LanguageServerEdgesOutliveAFullIndex) {
  run_full_index(indexer());
  db().connection()->execute(
      "INSERT INTO lsp_edges (source_fqn, target_fqn, edge_type, resolved_at)\n"
      "  VALUES ('app.py::main', 'lib.py::helper', 'CALLS', 1), ('lib.py::helper', 'app.py::main', 'CALLS', "
      "1)");
  run_full_index(indexer());
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM lsp_edges"), 2);
  EXPECT_EQ(cross_file_edges(db()),
            (std::vector<std::string>{"first -> helper (IMPORTS, 1, 1)", "helper -> main (CALLS, -, 1)",
                                      "main -> helper (CALLS, 7, 0.9)"}));
}

TEST_F(SyncTest, PrunesADeletedFileAndSkipsWhatTheWalkWouldNotTake) {
  run_full_index(indexer());
  fs::remove(root / "app.py");
  SyncStats stats = sync_single_file(indexer(), root / "app.py", std::nullopt);
  EXPECT_EQ(stats.nodes_removed, 2u);
  EXPECT_EQ(stats.files_processed + stats.files_skipped, 0u);
  EXPECT_FALSE(db::get_file_hash(db(), "app.py"));

  write("secrets.py", "TOKEN = 'y'\n");
  write("nested/.git", "gitdir: elsewhere\n");
  write("nested/inner.py", "def inner():\n    pass\n");
  write("node_modules/dep.py", "def dep():\n    pass\n");
  const TempDir outside;
  LogCapture logs;
  for (const fs::path& path : {root / "secrets.py", root / "nested/inner.py", root / "node_modules/dep.py",
                               root / "notes.unknown", outside.write("x.py", "def x():\n    pass\n")}) {
    stats = sync_single_file(indexer(), path, std::nullopt);
    EXPECT_EQ(stats, (SyncStats{.files_skipped = 1})) << path;
  }
  const std::vector<std::string> debug = logs.messages(log::Level::debug);
  EXPECT_NE(std::find(debug.begin(), debug.end(), "SecurityFilter excluded (single-file sync): secrets.py"),
            debug.end());
  EXPECT_NE(std::find(debug.begin(), debug.end(),
                      fmt::format("index skip (inside nested git checkout {}, single-file sync): {}",
                                  (root / "nested").string(), (root / "nested/inner.py").string())),
            debug.end());
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM file_cache"), 1);
}

TEST_F(SyncTest, AFileThatFailsToStoreKeepsItsOldRows) {
  run_full_index(indexer());
  const std::string old_hash = *db::get_file_hash(db(), "app.py");
  write("app.py", "def first():\n    return 2\n");
  FileReading reading = read_for_sync(indexer(), root / "app.py", {.max_file_size_kb = 512},
                                      [](const std::string&) { return std::nullopt; });
  ASSERT_EQ(reading.outcome, FileReading::Outcome::parsed);
  // A second node of a file the index does not know breaks the insert half-way.
  db::Node stray = reading.parsed->nodes.front();
  stray.id += "-stray";
  stray.fqn = "elsewhere.py::first";
  stray.file_path = "elsewhere.py";
  reading.parsed->nodes.push_back(stray);
  EXPECT_THROW(store_reading(indexer(), std::move(reading)), Error);
  EXPECT_EQ(db::get_file_hash(db(), "app.py"), old_hash);
  EXPECT_EQ(fqns(db(), "app.py"), (std::vector<std::string>{"app.py::first", "app.py::main"}));
}

// The walk's size test came first; a file that grew past the cap since is read no further than the cap.
TEST_F(SyncTest, AFileThatGrewPastTheCapIsNotReadWhole) {
  write("app.py", "def first():\n    return 2\n" + std::string(2048, '#') + "\n");
  FileReading reading = read_for_sync(indexer(), root / "app.py", {.max_file_size_kb = 1, .walked = true},
                                      [](const std::string&) { return std::nullopt; });
  EXPECT_EQ(reading.outcome, FileReading::Outcome::failed);
  EXPECT_FALSE(reading.parsed);
  ASSERT_TRUE(reading.error);
  EXPECT_NE(reading.error->with_causes().find("is larger than 1024 bytes"), std::string::npos)
      << reading.error->with_causes();
}

TEST_F(SyncTest, AFileThatCannotBeParsedKeepsItsNewHashAndNoNodes) {
  run_full_index(indexer());
  write("app.py", "def first():\n    return 2\n");
  FileReading reading = read_for_sync(indexer(), root / "app.py", {.max_file_size_kb = 512},
                                      [](const std::string&) { return std::nullopt; });
  reading.outcome = FileReading::Outcome::unparsable;
  reading.error = Error("Failed to parse file");
  LogCapture logs;
  const SyncStats stats = store_reading(indexer(), std::move(reading)).stats;
  EXPECT_EQ(stats.files_skipped, 1u);
  EXPECT_EQ(stats.nodes_removed, 2u);
  EXPECT_EQ(logs.messages(log::Level::warn),
            std::vector<std::string>{"Failed to parse app.py: Failed to parse file"});
  EXPECT_EQ(count(db(), "SELECT node_count FROM file_cache WHERE file_path = 'app.py'"), 0);
  // Not tried again until the content changes.
  EXPECT_EQ(sync_single_file(indexer(), root / "app.py", std::nullopt).files_skipped, 1u);
}

// A full index cut short leaves its mark; the next sync finishes it and prunes what went meanwhile.
TEST_F(SyncTest, AnInterruptedFullIndexIsFinishedByTheNextSync) {
  run_full_index(indexer());
  db::set_meta(db(), "full_index_pending", "1");
  db().connection()->execute(
      "DELETE FROM nodes WHERE file_path = 'app.py'; DELETE FROM file_cache WHERE file_path = 'app.py'");
  fs::remove(root / "lib.py");
  write("new.py", "def fresh():\n    pass\n");
  const SyncStats stats = sync_files_locked(indexer(), root / "new.py", std::nullopt);
  EXPECT_EQ(stats.files_skipped, 1u);  // the finished full index stored it already
  EXPECT_EQ(db::get_meta(db(), "full_index_pending"), "");
  EXPECT_EQ(fqns(db(), "app.py"), (std::vector<std::string>{"app.py::first", "app.py::main"}));
  EXPECT_EQ(fqns(db(), "lib.py"), std::vector<std::string>{});
  EXPECT_EQ(fqns(db(), "new.py"), std::vector<std::string>{"new.py::fresh"});
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM nodes_fts"), 3);
  EXPECT_FALSE(finish_interrupted_full_index(indexer()));
}

// A daemon that stops while another process holds the lock gives up the wait, and syncs nothing.
TEST_F(SyncTest, AStopEndsTheWaitForTheLockAndSyncsNothing) {
  write("new.py", "def fresh():\n    pass\n");
  const IncrementalIndexer& shared = indexer();  // made once, before the threads share it
  index_lock::IndexLockGuard held = index_lock::acquire_unbounded(root, "checkout sync");
  std::stop_source stop;
  std::optional<SyncStats> file_stats;
  std::optional<SyncStats> batch_stats;
  {
    std::jthread file([&] {
      file_stats = sync_files_locked(shared, root / "new.py", std::nullopt, DerivedRefresh::deferred,
                                     stop.get_token());
    });
    std::jthread batch([&] {
      const std::vector<fs::path> files{root / "new.py"};
      batch_stats = incremental_sync_locked(shared, files, stop.get_token());
    });
    stop.request_stop();
  }
  ASSERT_TRUE(file_stats && batch_stats);
  EXPECT_EQ(file_stats->files_processed + batch_stats->files_processed, 0u);
  EXPECT_EQ(fqns(db(), "new.py"), std::vector<std::string>{});
}

TEST_F(SyncTest, ABatchStoresInOrderAndKeepsTheImportsForLater) {
  std::vector<fs::path> paths{root / "app.py", root / "lib.py", root / "gone.py"};
  BatchSync batch = store_file_batch(indexer(), paths);
  EXPECT_EQ(batch.stats.files_processed, 2u);
  EXPECT_EQ(batch.stats.nodes_added, 3u);
  ASSERT_EQ(batch.stored.size(), 2u);
  EXPECT_EQ(batch.stored[0].relative_path, "app.py");
  ASSERT_EQ(batch.stored[0].imports.size(), 1u);
  EXPECT_EQ(batch.stored[0].imports[0].source_id, db::get_node_by_fqn(db(), "app.py::first")->id);
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM edges WHERE type = 'IMPORTS'"), 0);
  EXPECT_EQ(sync_file_batch(indexer(), {}), SyncStats{});
}

// A commit that fails (a full disk does this; here a deferred constraint that storing app.py breaks) takes
// its files with it: they are not counted as stored, and a full index that lost them fails, leaving its
// pending mark for the next sync.
TEST_F(SyncTest, FilesOfAFailedCommitAreNotCountedAsStored) {
  db().connection()->execute(
      "CREATE TABLE commit_guard (p INTEGER PRIMARY KEY);"
      "CREATE TABLE commit_breaker (p INTEGER REFERENCES commit_guard (p) DEFERRABLE INITIALLY DEFERRED);"
      "CREATE TRIGGER break_commit AFTER INSERT ON file_cache WHEN NEW.file_path = 'app.py' "
      "BEGIN INSERT INTO commit_breaker VALUES (1); END;");
  LogCapture logs;
  std::vector<fs::path> paths{root / "app.py", root / "lib.py"};
  const BatchSync batch = store_file_batch(indexer(), paths);
  EXPECT_EQ(batch.stats.files_processed, 0u);
  EXPECT_EQ(batch.stats.files_skipped, 2u);
  EXPECT_EQ(batch.files_lost, 2u);
  EXPECT_TRUE(batch.stored.empty());
  ASSERT_TRUE(batch.loss_reason);
  EXPECT_NE(batch.loss_reason->find("FOREIGN KEY"), std::string::npos) << *batch.loss_reason;
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM file_cache"), 0);

  try {
    run_full_index(indexer());
    ADD_FAILURE() << "a full index that kept nothing succeeded";
  } catch (const Error& e) {
    EXPECT_NE(std::string(e.what()).find("could not keep 2 of 2 files"), std::string::npos) << e.what();
  }
  EXPECT_EQ(db::get_meta(db(), "full_index_pending"), "1");
  EXPECT_EQ(index_names(db()), fresh_index_names(dir));
  db().connection()->execute("DROP TRIGGER break_commit");
  EXPECT_TRUE(finish_interrupted_full_index(indexer()));
  EXPECT_EQ(fqns(db(), "app.py"), (std::vector<std::string>{"app.py::first", "app.py::main"}));
}

// app.py comes first and imports and calls lib.py: the batch resolves both once both files are stored.
TEST_F(SyncTest, ABatchResolvesImportsAndCallsBetweenItsFiles) {
  std::vector<fs::path> paths{root / "app.py", root / "lib.py"};
  EXPECT_EQ(sync_file_batch(indexer(), paths).edges_added, 2u);
  EXPECT_EQ(cross_file_edges(db()),
            (std::vector<std::string>{"first -> helper (IMPORTS, 1, 1)", "main -> helper (CALLS, 7, 0.9)"}));
}

class BuildFolderTest : public SyncTest {
protected:
  BuildFolderTest() : SyncTest("build/r") {}
};

// Skip segments are sought below the root, never in the path above it.
TEST_F(BuildFolderTest, ARepositoryUnderABuildFolderIndexes) {
  EXPECT_EQ(run_full_index(indexer()).nodes_added, 3u);
  write("app.py", "def first():\n    pass\n");
  EXPECT_EQ(sync_single_file(indexer(), root / "app.py", std::nullopt).files_processed, 1u);
}

TEST(ManifestTest, SummarisesTheIndexWithSortedKeys) {
  GitRepo repo;
  repo.write("lib.py", kLib);
  repo.write("app.py", kApp);
  repo.write("README.md", "# Title\n\nText.\n");
  const std::string head = repo.commit("first");
  IncrementalIndexer indexer(
      repo.path(), std::make_shared<db::GraphDb>(db::GraphDb::open(repo.path() / ".zarn/index.db")));
  run_full_index(indexer);
  const std::string text = *platform::read_file(repo.path() / ".zarn" / "manifest.json");
  EXPECT_FALSE(text.ends_with('\n'));
  const OrderedJson manifest = OrderedJson::parse(text);
  std::vector<std::string> keys;
  for (auto& [key, value] : manifest.items()) keys.push_back(key);
  EXPECT_EQ(keys, (std::vector<std::string>{"file_hashes", "indexed_at_commit", "indexed_at_timestamp",
                                            "languages", "schema_version", "stats", "zarn_version"}));
  EXPECT_EQ(manifest["indexed_at_commit"], head);
  EXPECT_EQ(db::get_meta(indexer.db(), "indexed_at_commit"), head);
  EXPECT_EQ(manifest["file_hashes"]["lib.py"], *db::get_file_hash(indexer.db(), "lib.py"));
  EXPECT_EQ(manifest["languages"]["python"].dump(), R"({"calls":1,"nodes":3})");
  EXPECT_EQ(manifest["schema_version"], 3);
  EXPECT_EQ(manifest["zarn_version"], "3.2.0");
  EXPECT_EQ(manifest["stats"]["total_nodes"], count(indexer.db(), "SELECT COUNT(*) FROM nodes"));
  EXPECT_EQ(manifest["stats"]["total_files"], 3);
}

TEST(ManifestTest, OutsideGitTheCommitIsEmpty) {
  TempDir dir;
  IncrementalIndexer indexer(dir.path(),
                             std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / ".zarn/index.db")));
  write_manifest(indexer);
  const Json manifest = json::parse(*platform::read_file(dir.path() / ".zarn" / "manifest.json"));
  EXPECT_EQ(manifest["indexed_at_commit"], "");
  EXPECT_EQ(manifest["languages"], Json::object());
  EXPECT_EQ(manifest["file_hashes"], Json::object());
  EXPECT_THROW(git_head_commit(dir.path()), Error);
}

// The words of a whole file, code outside any symbol included, follow the file through every write.
TEST_F(SyncTest, TheFileWordsFollowTheFileOnFullIndexSyncAndRemoval) {
  const auto files = [&](std::string_view prefix) {
    std::vector<std::string> out;
    for (const db::FileHit& hit : db::search_file_words(db(), fmt::format("\"{}\"*", prefix), 10))
      out.push_back(hit.file_path);
    std::sort(out.begin(), out.end());
    return out;
  };
  write("codes.py",
        "REASONS = {\n    418: 'teapot refusal',\n    'token': "
        "'ghp_abcdefghijklmnopqrstuvwxyz0123456789',\n}\n");
  run_full_index(indexer());
  EXPECT_EQ(files("teapot"), std::vector<std::string>{"codes.py"});
  EXPECT_EQ(files("helper"), (std::vector<std::string>{"app.py", "lib.py"}));
  EXPECT_TRUE(files("abcdefghijklmnopqrstuvwxyz").empty());  // masked before its words are taken
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM files_fts"), count(db(), "SELECT COUNT(*) FROM file_cache"));

  write("codes.py", "REASONS = {\n    418: 'kettle refusal',\n}\n");
  sync_single_file(indexer(), root / "codes.py", std::nullopt);
  EXPECT_TRUE(files("teapot").empty());
  EXPECT_EQ(files("kettle"), std::vector<std::string>{"codes.py"});

  fs::remove(root / "codes.py");
  sync_single_file(indexer(), root / "codes.py", std::nullopt);
  EXPECT_TRUE(files("kettle").empty());
  EXPECT_EQ(count(db(), "SELECT COUNT(*) FROM files_fts"), count(db(), "SELECT COUNT(*) FROM file_cache"));

  // A second full index swaps the words in with the graph, each beside its file's row.
  write("codes.py", "TABLE = ['teapot']\n");
  run_full_index(indexer());
  EXPECT_EQ(files("teapot"), std::vector<std::string>{"codes.py"});
  EXPECT_EQ(count(db(),
                  "SELECT COUNT(*) FROM files_fts f JOIN file_cache c ON c.rowid = f.rowid "
                  "WHERE c.file_path = f.file_path"),
            count(db(), "SELECT COUNT(*) FROM file_cache"));
}

// An index from before the file pool: its files gain words once, each from the bytes its nodes came from.
TEST_F(SyncTest, AnOlderIndexGainsTheWordsOfItsUnchangedFilesOnce) {
  write("codes.py", "REASONS = {418: 'teapot refusal'}\n");
  write("later.py", "SPOUT = 'kettle'\n");
  run_full_index(indexer());
  db().connection()->execute("DELETE FROM files_fts");
  write("later.py", "SPOUT = 'samovar'\n");  // changed since its sync: its next sync writes its words

  const FilledWords first = fill_missing_file_words(indexer(), 1);
  EXPECT_EQ(static_cast<int64_t>(first.filled), count(db(), "SELECT COUNT(*) FROM file_cache") - 1);
  EXPECT_EQ(first.left, 1U);
  EXPECT_EQ(db::search_file_words(db(), "teapot", 5).size(), 1U);
  EXPECT_TRUE(db::search_file_words(db(), "kettle OR samovar", 5).empty());

  db().connection()->execute("DELETE FROM files_fts");
  EXPECT_EQ(fill_missing_file_words(indexer()).filled, 0U);  // marked filled: never a second pass
}

TEST(FileWords, CamelCaseIdentifiersAreFoundWholeAndByTheirParts) {
  EXPECT_EQ(db::file_words("loadQuerySet(x_y) + parse_file"), "load query set loadqueryset parse file");
  EXPECT_EQ(db::file_words(""), "");
}

}  // namespace
}  // namespace zarn::indexer::incremental
