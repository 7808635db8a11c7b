#include "indexer/full_index.hpp"

#include <unordered_set>

#include "base/log.hpp"
#include "base/time.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/schema.hpp"
#include "indexer/coverage.hpp"
#include "indexer/full_index_passes.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/manifest.hpp"
#include "indexer/walk.hpp"
#include "parser/relative_path.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
// "1" from the start of a full index until its full-text table is filled again.
constexpr std::string_view kFullIndexPendingKey = "full_index_pending";
constexpr std::string_view kPending = "1";

enum class Mode { rebuild, finish };

std::optional<std::string> pending_mark(const db::GraphDb& db) {
  try {
    return db::get_meta(db, kFullIndexPendingKey);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The mark goes in before anything else, so that a run killed at any point is finished by the next sync; a
// walk that fails changes nothing, so it puts back what was there.
WorkspaceWalk mark_and_walk(const IncrementalIndexer& indexer) {
  const std::optional<std::string> before = pending_mark(indexer.db());
  db::set_meta(indexer.db(), kFullIndexPendingKey, kPending);
  try {
    return walk_workspace(indexer.root());
  } catch (const Error&) {
    db::set_meta(indexer.db(), kFullIndexPendingKey, before.value_or(""));
    throw;
  }
}

// The full-text triggers go first, so that clearing the nodes costs no full-text deletes; the indexes that
// only queries read wait for the end.
void empty_index(const db::GraphDb& db) {
  db::Transaction tx(db.pool());
  db::suspend_fts(db);
  db::suspend_bulk_indexes(db);
  db::clear_all(db);
  tx.commit();
}

// Builds what `empty_index` suspended, also when the run fails: a daemon goes on querying this
// connection's database. A failure here only slows queries until the next connect builds them.
void restore_indexes(const db::GraphDb& db) {
  try {
    db::restore_bulk_indexes(db);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to build the query indexes: {}", e.what());
  }
}

// The files an interrupted run had stored that the walk no longer finds. A walk with errors proves nothing.
void prune_vanished(const IncrementalIndexer& indexer, const WorkspaceWalk& walk,
                    const std::vector<fs::path>& files) {
  if (walk.walk_errors > 0) return;
  std::unordered_set<std::string> present;
  for (const fs::path& file : files) present.insert(parser::relative_path(file, indexer.root()));
  std::vector<std::string> vanished;
  {
    auto lease = indexer.db().connection();
    db::Statement rows = lease->prepare("SELECT file_path FROM file_cache ORDER BY file_path");
    while (rows.step()) {
      std::string path = rows.text(0);
      if (!present.contains(path)) vanished.push_back(std::move(path));
    }
  }
  db::Transaction tx(indexer.db().pool());
  for (const std::string& path : vanished) db::delete_file(indexer.db(), path);
  tx.commit();
}

// The commit and time the index now stands at, and fresh planner statistics. Failures change nothing.
void stamp(const IncrementalIndexer& indexer) {
  const db::GraphDb& db = indexer.db();
  try {
    db::set_meta(db, "indexed_at_commit", git_head_commit(indexer.root()));
  } catch (const Error&) {
  }
  try {
    db::set_meta(db, "indexed_at_ts", time::format_rfc3339_utc(time::SystemClock::now()));
    db::optimize(db);
  } catch (const Error&) {
  }
}

// Stores the files and runs the derived passes; the stats with their duration since `start`.
SyncStats store_and_derive(const IncrementalIndexer& indexer, Mode mode, const std::vector<fs::path>& files,
                           const BatchProgress& progress, time::Instant start) {
  BatchSync batch =
      store_file_batch(indexer, files, {.progress = progress, .from_walk = true, .reconcile_lsp = false});
  // The pending mark stays, so that the next sync stores what is missing.
  if (batch.loss_reason) {
    throw Error::format("the index could not keep {} of {} files ({}); the next sync indexes them again",
                        batch.files_lost, files.size(), *batch.loss_reason);
  }
  SyncStats stats = batch.stats;
  stats.edges_added += run_full_index_passes(
      indexer, batch.stored, mode == Mode::rebuild ? ImportSource::kept : ImportSource::reparsed);
  if (mode == Mode::rebuild) restore_indexes(indexer.db());
  stats.duration_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - start).count();
  return stats;
}

SyncStats run(const IncrementalIndexer& indexer, Mode mode, const BatchProgress& progress) {
  const time::Instant start = time::SteadyClock::now();
  const db::GraphDb& db = indexer.db();
  if (mode == Mode::rebuild) log::info(kLogTarget, "Starting full index of {}", indexer.root().string());
  // The walk comes first: a root that cannot be read must not cost the index it has.
  WorkspaceWalk walk = mark_and_walk(indexer);
  write_coverage_report(indexer.root(), walk);
  const std::vector<fs::path> files = filter_indexable_files(indexer.rules(), walk.files);
  log::info(kLogTarget, "Found {} source files to index", files.size());
  SyncStats stats;
  if (mode == Mode::rebuild) {
    empty_index(db);
    try {
      stats = store_and_derive(indexer, mode, files, progress, start);
    } catch (...) {
      restore_indexes(db);
      throw;
    }
  } else {
    db::suspend_fts(db);
    prune_vanished(indexer, walk, files);
    stats = store_and_derive(indexer, mode, files, progress, start);
  }

  stamp(indexer);
  try {
    write_manifest(indexer);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to write manifest: {}", e.what());
  }
  try {
    db::rebuild_fts(db);
    db::set_meta(db, kFullIndexPendingKey, "");
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "FTS rebuild failed: {}", e.what());
  }
  log::info(kLogTarget, "Full index complete: {} files, {} nodes, {} edges in {}ms", stats.files_processed,
            stats.nodes_added, stats.edges_added, stats.duration_ms);
  if (std::optional<std::string> reason = reindex_required(db)) {
    try {
      db::set_meta(db, db::kReindexRequiredKey, "");
    } catch (const Error&) {
    }
    log::info(kLogTarget, "{} ({})", schema_rebuild_note(*reason), indexer.root().string());
  }
  return stats;
}

}  // namespace

SyncStats run_full_index(const IncrementalIndexer& indexer, const BatchProgress& progress) {
  return run(indexer, Mode::rebuild, progress);
}

SyncStats full_index_locked(const IncrementalIndexer& indexer, const BatchProgress& progress) {
  index_lock::IndexLockGuard guard =
      index_lock::acquire_unbounded(indexer.root(), index_lock::role::kFullIndex);
  return run_full_index(indexer, progress);
}

std::optional<SyncStats> finish_interrupted_full_index(const IncrementalIndexer& indexer,
                                                       const BatchProgress& progress) {
  if (pending_mark(indexer.db()) != kPending) return std::nullopt;
  log::info(kLogTarget, "A full index of {} did not finish; finishing it now", indexer.root().string());
  return run(indexer, Mode::finish, progress);
}

}  // namespace zarn::indexer::incremental
