#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "base/json.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/nodes.hpp"
#include "db/graph_db/schema.hpp"
#include "indexer/full_index.hpp"
#include "indexer/git_events.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/manifest.hpp"
#include "indexer/reconcile.hpp"
#include "platform/fs.hpp"
#include "support/git_repo.hpp"
#include "support/log_capture.hpp"

namespace zarn::indexer::incremental {
namespace {

using ::testing::Contains;
using testing::GitRepo;
using ::testing::HasSubstr;
using testing::LogCapture;

// The files of the index with the names of their nodes.
std::map<std::string, std::vector<std::string>> contents(const db::GraphDb& db) {
  std::map<std::string, std::vector<std::string>> out;
  auto lease = db.connection();
  db::Statement files = lease->prepare("SELECT file_path FROM file_cache ORDER BY file_path");
  while (files.step()) out[files.text(0)];
  db::Statement nodes = lease->prepare("SELECT file_path, name FROM nodes ORDER BY file_path, start_line");
  while (nodes.step()) out[nodes.text(0)].push_back(nodes.text(1));
  return out;
}

using Contents = std::map<std::string, std::vector<std::string>>;

// A committed repository at `first`, fully indexed there.
class GitSyncTest : public ::testing::Test {
protected:
  GitSyncTest() {
    repo.write(".gitignore", ".zarn/\n");
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.write("old.py", "def gone():\n    return 0\n");
    first = repo.commit("first");
    run_full_index(indexer());
  }

  // A second commit: lib.py edited, old.py deleted, new.py and a secret added.
  std::string second_commit() {
    repo.write("lib.py", "def helper(y):\n    return y\n\ndef other():\n    return 1\n");
    repo.write("new.py", "def fresh():\n    return 2\n");
    repo.write("secrets.py", "TOKEN = 'x'\n");
    fs::remove(repo.path() / "old.py");
    return repo.commit("second");
  }

  IncrementalIndexer& indexer() {
    if (!indexer_) {
      indexer_.emplace(repo.path(),
                       std::make_shared<db::GraphDb>(db::GraphDb::open(repo.path() / ".zarn" / "index.db")));
    }
    return *indexer_;
  }
  const db::GraphDb& db() { return indexer().db(); }
  fs::path manifest_path() const { return repo.path() / ".zarn" / "manifest.json"; }
  Json manifest() const { return json::parse(platform::read_file(manifest_path()).value_or("null")); }

  GitRepo repo;
  std::string first;
  const Contents after_second{{"lib.py", {"helper", "other"}}, {"new.py", {"fresh"}}};

private:
  std::optional<IncrementalIndexer> indexer_;
};

TEST_F(GitSyncTest, CheckoutSyncFollowsHeadAndPrunesWhatTheCheckoutDeleted) {
  const std::string second = second_commit();
  // The commit `meta` records is where the sync starts, with or without a manifest.
  fs::remove(manifest_path());
  EXPECT_EQ(checkout_sync(indexer()), CheckoutOutcome::synced);
  EXPECT_EQ(contents(db()), after_second);
  EXPECT_EQ(db::get_meta(db(), kIndexedAtCommitKey), second);
  EXPECT_EQ(manifest().value(kIndexedAtCommitKey, ""), second);

  LogCapture logs;
  EXPECT_EQ(checkout_sync_locked(indexer()), CheckoutOutcome::at_recorded_commit);
  EXPECT_THAT(logs.messages(log::Level::info), Not(Contains(HasSubstr("Syncing"))));
}

TEST_F(GitSyncTest, CheckoutSyncWithoutAUsableRecordedCommitDoesNothing) {
  second_commit();
  const Contents before = contents(db());
  // Only an index that records no commit takes the manifest's.
  db::set_meta(db(), kIndexedAtCommitKey, "");
  for (std::string_view manifest_text :
       {R"({"indexed_at_commit": 7})", R"({"indexed_at_commit": ""})", "[]"}) {
    repo.write(".zarn/manifest.json", manifest_text);
    EXPECT_EQ(checkout_sync(indexer()), CheckoutOutcome::nothing) << manifest_text;
  }
  fs::remove(manifest_path());
  EXPECT_EQ(checkout_sync(indexer()), CheckoutOutcome::nothing);
  EXPECT_EQ(contents(db()), before);

  repo.write(".zarn/manifest.json", "{not json");
  EXPECT_THROW(checkout_sync(indexer()), Error);
  // Nor is a link to a device read, which would never end.
  fs::remove(manifest_path());
  fs::create_symlink("/dev/zero", manifest_path());
  EXPECT_THROW(checkout_sync(indexer()), Error);
  // The start-up sync answers that with a full index.
  LogCapture logs;
  EXPECT_EQ(sync_on_startup(indexer(), true), std::nullopt);
  EXPECT_THAT(logs.messages(log::Level::error), Contains(HasSubstr("Incremental sync failed: ")));
  EXPECT_EQ(contents(db()), after_second);
}

TEST_F(GitSyncTest, AnEmptyIndexIsRebuiltFromTheWorkingTree) {
  repo.write("app.py", "from lib import helper\n\ndef main():\n    return helper(1)\n");
  second_commit();
  // Emptied as a lost database would be: the derived tables too.
  db::clear_all(db());
  for (std::string_view sql :
       {"DELETE FROM node_embeddings", "DELETE FROM tfidf_df", "DELETE FROM file_lineage"})
    db().connection()->execute(sql);
  LogCapture logs;
  EXPECT_EQ(checkout_sync(indexer()), CheckoutOutcome::rebuilt);
  EXPECT_THAT(logs.messages(log::Level::info), Contains("Rebuilding index: 3 files from manifest"));
  Contents rebuilt = after_second;
  rebuilt["app.py"] = {"main"};
  EXPECT_EQ(contents(db()), rebuilt);
  // The rebuild runs the derived passes of a full index: imports, calls, lineage and the term statistics.
  auto count = [&](std::string_view sql) {
    auto lease = db().connection();
    db::Statement rows = lease->prepare(sql);
    return rows.step() ? rows.integer(0) : -1;
  };
  EXPECT_EQ(count("SELECT COUNT(*) FROM edge_links WHERE type = 'IMPORTS'"), 1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edges WHERE type = 'CALLS'"), 1);
  EXPECT_GT(count("SELECT COUNT(*) FROM node_embeddings"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM tfidf_df"), 0);
  EXPECT_GT(count("SELECT COUNT(*) FROM file_lineage"), 0);

  db::clear_all(db());
  repo.write(".zarn/manifest.json", R"({"file_hashes": {}})");
  EXPECT_EQ(checkout_sync(indexer()), CheckoutOutcome::rebuilt);
  EXPECT_THAT(logs.messages(log::Level::info),
              Contains("Manifest has no file_hashes, falling back to full index"));
  EXPECT_EQ(contents(db()), rebuilt);
}

TEST_F(GitSyncTest, ARebuildFromTheManifestMinesTheHistoryAndTheTermsAgain) {
  second_commit();
  db::clear_all(db());
  for (std::string_view sql : {"DELETE FROM file_lineage", "DELETE FROM node_embeddings",
                               "DELETE FROM tfidf_df", "DELETE FROM meta WHERE key = 'tfidf_doc_count'"}) {
    db().connection()->execute(sql);
  }
  ASSERT_EQ(checkout_sync(indexer()), CheckoutOutcome::rebuilt);

  std::map<std::string, int64_t> commits;
  auto lease = db().connection();
  db::Statement lineage = lease->prepare("SELECT file_path, commit_count FROM file_lineage");
  while (lineage.step()) commits[lineage.text(0)] = lineage.integer(1);
  EXPECT_EQ(commits["lib.py"], 2);
  EXPECT_EQ(commits["new.py"], 1);
  EXPECT_TRUE(db::get_meta(db(), "tfidf_doc_count").has_value());
  EXPECT_GT(lease->prepare("SELECT COUNT(*) FROM node_embeddings").scalar_integer().value_or(0), 0);
}

TEST_F(GitSyncTest, MergeRecoverySyncsFromTheRecordedCommitAndFinalizes) {
  const std::string second = second_commit();
  EXPECT_TRUE(merge_recovery_locked(indexer()));
  EXPECT_EQ(contents(db()), after_second);
  EXPECT_EQ(manifest().value(kIndexedAtCommitKey, ""), second);
  EXPECT_EQ(db::get_meta(db(), kIndexedAtCommitKey), second);

  // Without a recorded commit there is nothing to diff from; one git no longer knows gives a full index.
  db::set_meta(db(), kIndexedAtCommitKey, "");
  LogCapture logs;
  merge_recovery(indexer());
  EXPECT_THAT(logs.messages(log::Level::info), Contains("No files changed since last index"));
  db::set_meta(db(), kIndexedAtCommitKey, std::string(40, 'f'));
  repo.write("new.py", "def fresher():\n    return 3\n");
  merge_recovery(indexer());
  EXPECT_THAT(logs.messages(log::Level::info),
              Contains(HasSubstr("is not in the repository, running full index")));
  EXPECT_EQ(contents(db()).at("new.py"), (std::vector<std::string>{"fresher"}));
}

TEST_F(GitSyncTest, CommitFinalizeSyncsTheWorkTreeAndWritesOnlyAChangedManifest) {
  fs::remove(manifest_path());
  second_commit();
  EXPECT_TRUE(finalize_for_commit_locked(indexer()));
  EXPECT_EQ(contents(db()), after_second);
  EXPECT_EQ(manifest().at("file_hashes").size(), 2u);

  // Nothing changed: the file keeps its bytes, time included.
  const std::string written = *platform::read_file(manifest_path());
  std::this_thread::sleep_for(std::chrono::milliseconds(5));
  EXPECT_TRUE(finalize_for_commit_locked(indexer()));
  EXPECT_EQ(platform::read_file(manifest_path()), written);
}

TEST_F(GitSyncTest, ReconcileBringsTheIndexInLineWithTheDisk) {
  repo.write("new.py", "def fresh():\n    return 2\n");
  repo.write("lib.py", "def helper(y):\n    return y\n\ndef other():\n    return 1\n");
  fs::remove(repo.path() / "old.py");
  repo.write("gen/made.py", "def made():\n    return 3\n");
  repo.write("kept.py", "def kept():\n    return 4\n");
  run_full_index(indexer());
  fs::remove(repo.path() / "gen/made.py");
  EXPECT_EQ(reconcile_with_disk(indexer()), 1u);  // gen/made.py, gone
  EXPECT_EQ(reconcile_with_disk(indexer()), 0u);

  // An empty hash never matches, however recent the entry.
  db().connection()->execute(
      "UPDATE file_cache SET blake3_hash = '', last_indexed_at = 9999999999 "
      "WHERE file_path = 'kept.py'");
  repo.write("new.py", "def renewed():\n    return 5\n");
  repo.write("gen/again.py", "def again():\n    return 6\n");
  EXPECT_EQ(reconcile_with_disk(indexer()), 3u);  // kept.py, new.py changed, gen/again.py new
  EXPECT_EQ(db::get_nodes_by_file(db(), "new.py").at(0).name, "renewed");

  // Excluded now while still on disk: pruned at once.
  repo.write(".zarn/zarn.toml", "exclude_patterns = [\"gen/**\"]\n");
  const IncrementalIndexer excluding(repo.path(), indexer().shared_db());
  LogCapture logs;
  EXPECT_EQ(reconcile_with_disk(excluding), 1u);
  EXPECT_THAT(logs.messages(log::Level::info), Contains(HasSubstr("Reconciliation: pruned gen/again.py")));
  EXPECT_EQ(contents(db()),
            (Contents{{"kept.py", {"kept"}}, {"lib.py", {"helper", "other"}}, {"new.py", {"renewed"}}}));
}

TEST_F(GitSyncTest, StartUpRunsAPendingRebuildAndReturnsItsReason) {
  db::set_meta(db(), db::kReindexRequiredKey, "parser-3.2.0");
  second_commit();
  EXPECT_EQ(sync_on_startup(indexer(), true), "parser-3.2.0");
  EXPECT_EQ(contents(db()), after_second);
  EXPECT_EQ(reindex_required(db()), std::nullopt);
}

}  // namespace
}  // namespace zarn::indexer::incremental
