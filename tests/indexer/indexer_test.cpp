#include "indexer/indexer.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/path_filter.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;

std::shared_ptr<db::GraphDb> open_db(const TempDir& dir) {
  return std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / ".zarn" / "index.db"));
}

bool indexable(const IncrementalIndexer& indexer, std::string_view relative) {
  return !filter_indexable_files(indexer.rules(), {indexer.root() / relative}).empty();
}

TEST(IncrementalIndexerTest, TakesPatternsAndTheSecretFilterFromTheConfiguration) {
  TempDir dir;
  dir.write(".zarn/zarn.toml", "exclude_patterns = [\"gen/**\"]\n");
  IncrementalIndexer indexer(dir.path(), open_db(dir));
  EXPECT_FALSE(indexable(indexer, "gen/a.py"));
  EXPECT_FALSE(indexable(indexer, ".env"));
  EXPECT_TRUE(indexable(indexer, "src/a.py"));

  dir.write(".zarn/zarn.toml", "filter_secrets = false\n");
  IncrementalIndexer unfiltered(dir.path(), open_db(dir));
  EXPECT_TRUE(indexable(unfiltered, ".env"));
  EXPECT_TRUE(indexable(unfiltered, "gen/a.py"));
}

TEST(IncrementalIndexerTest, AConfigurationThatCannotBeLoadedGivesTheDefaultsWithAWarning) {
  TempDir dir;
  dir.write(".zarn/zarn.toml", "exclude_patterns = [\"gen/**\"]\nmax_file_size_kb = \"lots\"\n");
  const testing::LogCapture logs;
  IncrementalIndexer indexer(dir.path(), open_db(dir));
  EXPECT_FALSE(indexer.rules().exclude_globs);
  EXPECT_TRUE(indexer.rules().security_filter);  // secrets stay out all the same
  const std::vector<std::string> warnings = logs.messages(log::Level::warn);
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find((dir.path() / ".zarn" / "zarn.toml").string()), std::string::npos);
  EXPECT_NE(warnings[0].find("max_file_size_kb"), std::string::npos);
}

TEST(IncrementalIndexerTest, LeavesTheWorkspacesNestedRepositoriesToTheirOwnIndexers) {
  TempDir dir;
  dir.write("services/api/main.py", "");
  dir.write("web/app.ts", "");
  dir.write(
      ".zarn/workspace.json",
      R"({"name": "w", "repos": [{"alias": "root", "path": "."}, {"alias": "api", "path": "services/api"},
                {"alias": "web", "path": "web"}]})");
  IncrementalIndexer indexer(dir.path(), open_db(dir));
  EXPECT_FALSE(indexable(indexer, "services/api/main.py"));
  EXPECT_FALSE(indexable(indexer, "web/app.ts"));
  EXPECT_TRUE(indexable(indexer, "services/other.py"));

  IncrementalIndexer replaced = with_excluded_paths(std::move(indexer), {dir.path() / "services"});
  EXPECT_FALSE(indexable(replaced, "services/other.py"));
  EXPECT_TRUE(indexable(replaced, "web/app.ts"));
  EXPECT_TRUE(indexable(with_security_filter(std::move(replaced), std::nullopt), ".env"));
}

TEST(IncrementalIndexerTest, ReindexRequiredAndItsNote) {
  TempDir dir;
  auto db = open_db(dir);
  db::set_meta(*db, "reindex_required", "");
  EXPECT_EQ(reindex_required(*db), std::nullopt);
  db::set_meta(*db, "reindex_required", "parser-3.2.0");
  EXPECT_EQ(reindex_required(*db), "parser-3.2.0");

  EXPECT_EQ(schema_rebuild_note("parser-3.2.0"),
            "index rebuilt: parser 3.2.0 adds doc comments and C# properties");
  EXPECT_EQ(schema_rebuild_note("v8"), "index rebuilt: schema migration requested it (v8)");
}

TEST(SyncStatsTest, AddsAllButTheDurationAndWritesTheFieldNames) {
  SyncStats total{1, 2, 3, 4, 5, 6, 60};
  total += SyncStats{1, 1, 1, 1, 1, 1, 1000};
  EXPECT_EQ(total, (SyncStats{2, 3, 4, 5, 6, 7, 60}));
  EXPECT_EQ(json::compact(Json(total)),
            R"({"duration_ms":60,"edges_added":6,"files_processed":2,"files_skipped":3,)"
            R"("folder_imports_added":7,"nodes_added":4,"nodes_removed":5})");
  EXPECT_EQ(added_text(total), "4 nodes, 6 edges, 7 folder imports");
}

}  // namespace
}  // namespace zarn::indexer::incremental
