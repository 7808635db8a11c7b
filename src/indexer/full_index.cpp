#include "indexer/full_index.hpp"

#include "base/log.hpp"
#include "base/time.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/graph_swap.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/schema.hpp"
#include "indexer/coverage.hpp"
#include "indexer/full_index_passes.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/manifest.hpp"
#include "indexer/walk.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr std::string_view kPending = "1";

std::optional<std::string> pending_mark(const db::GraphDb& db) {
  try {
    return db::get_meta(db, db::kFullIndexPendingKey);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// The mark goes in before anything else, so that a run killed at any point is finished by the next sync; a
// walk that fails changes nothing, so it puts back what was there.
WorkspaceWalk mark_and_walk(const IncrementalIndexer& indexer) {
  const std::optional<std::string> before = pending_mark(indexer.db());
  db::set_meta(indexer.db(), db::kFullIndexPendingKey, kPending);
  try {
    return walk_workspace(indexer.root());
  } catch (const Error&) {
    db::set_meta(indexer.db(), db::kFullIndexPendingKey, before.value_or(""));
    throw;
  }
}

bool graph_is_empty(const db::GraphDb& db) {
  auto lease = db.connection();
  return !lease->prepare("SELECT 1 FROM nodes LIMIT 1").step() &&
         !lease->prepare("SELECT 1 FROM file_cache LIMIT 1").step();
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

// Builds what `empty_index` suspended, also when the run fails. A failure here only slows queries until
// the next connect builds them.
void restore_indexes(const db::GraphDb& db) {
  try {
    db::restore_bulk_indexes(db);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to build the query indexes: {}", e.what());
  }
}

// The commit and time the graph stands at. Failures change nothing.
void stamp(const IncrementalIndexer& indexer) {
  const db::GraphDb& db = indexer.db();
  try {
    db::set_meta(db, "indexed_at_commit", git_head_commit(indexer.root()));
  } catch (const Error&) {
  }
  try {
    db::set_meta(db, "indexed_at_ts", time::format_rfc3339_utc(time::SystemClock::now()));
  } catch (const Error&) {
  }
}

// Fills the emptied index of `indexer` from the files: stored, every derived pass, the stamps and the
// full-text table; the stats with their duration since `start`.
SyncStats fill(const IncrementalIndexer& indexer, const std::vector<fs::path>& files,
               const BatchProgress& progress, time::Instant start) {
  const db::GraphDb& db = indexer.db();
  empty_index(db);
  SyncStats stats;
  try {
    BatchSync batch =
        store_file_batch(indexer, files, {.progress = progress, .from_walk = true, .whole_index = true});
    // The pending mark stays, so that the next sync indexes them again.
    if (batch.loss_reason) {
      throw Error::format("the index could not keep {} of {} files ({}); the next sync indexes them again",
                          batch.files_lost, files.size(), *batch.loss_reason);
    }
    stats = batch.stats;
    stats += run_full_index_passes(indexer, batch.stored, ImportSource::kept);
  } catch (...) {
    restore_indexes(db);
    throw;
  }
  restore_indexes(db);
  stats.duration_ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(time::SteadyClock::now() - start).count();
  stamp(indexer);
  try {
    db::rebuild_fts(db);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "FTS rebuild failed: {}", e.what());
  }
  return stats;
}

// Builds the new graph in a database of its own beside the live one, then puts it in place in one commit:
// until then every reader of the live index sees the graph it had. The side file goes in the end, and a
// stale one from a run that was killed goes first; so it is written as scratch, with no log, checkpoints or
// syncs: the swap reads it back before anything could lose it, and a crash before that costs only the run
// that the pending mark repeats.
SyncStats build_beside(const IncrementalIndexer& indexer, const std::vector<fs::path>& files,
                       const BatchProgress& progress, time::Instant start) {
  const fs::path side = db::building_path(indexer.db().path());
  db::remove_database_files(side);
  SyncStats stats;
  try {
    {
      IncrementalIndexer beside =
          with_database(indexer, std::make_shared<db::GraphDb>(db::GraphDb::connect_scratch(side)));
      db::copy_language_server_edges(beside.db(), indexer.db().path());
      stats = fill(beside, files, progress, start);
    }
    const db::SwapStats swap = db::replace_graph(indexer.db(), side);
    log::info(kLogTarget, "New index of {} nodes in place; the swap held the write lock for {}ms", swap.nodes,
              swap.write_ms);
  } catch (...) {
    db::remove_database_files(side);
    throw;
  }
  db::remove_database_files(side);
  return stats;
}

void set_pending_done(const db::GraphDb& db) {
  try {
    db::set_meta(db, db::kFullIndexPendingKey, "");
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not clear the pending full-index mark: {}", e.what());
  }
}

SyncStats run(const IncrementalIndexer& indexer, const BatchProgress& progress) {
  const time::Instant start = time::SteadyClock::now();
  const db::GraphDb& db = indexer.db();
  log::info(kLogTarget, "Starting full index of {}", indexer.root().string());
  // The walk comes first: a root that cannot be read must not cost the index it has.
  WorkspaceWalk walk = mark_and_walk(indexer);
  write_coverage_report(indexer.root(), walk, db);
  const std::vector<fs::path> files = filter_indexable_files(indexer.rules(), walk.files);
  log::info(kLogTarget, "Found {} source files to index", files.size());
  // An index with no graph has nothing for readers to lose: it is filled where it is.
  SyncStats stats;
  if (graph_is_empty(db)) {
    stats = fill(indexer, files, progress, start);
    set_pending_done(db);
  } else {
    stats = build_beside(indexer, files, progress, start);
  }
  // Again after the parse, which finds the files that parse only in part now.
  write_coverage_report(indexer.root(), walk, db);
  try {
    db::optimize(db);
  } catch (const Error&) {
  }
  try {
    write_manifest(indexer);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Failed to write manifest: {}", e.what());
  }
  log::info(kLogTarget, "Full index complete: {} files, {} in {}ms", stats.files_processed, added_text(stats),
            stats.duration_ms);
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
  return run(indexer, progress);
}

SyncStats full_index_locked(const IncrementalIndexer& indexer, const BatchProgress& progress) {
  index_lock::IndexLockGuard guard =
      index_lock::acquire_unbounded(indexer.root(), index_lock::role::kFullIndex);
  return run_full_index(indexer, progress);
}

bool full_index_pending(const db::GraphDb& db) {
  return pending_mark(db) == kPending;
}

std::optional<SyncStats> finish_interrupted_full_index(const IncrementalIndexer& indexer,
                                                       const BatchProgress& progress) {
  if (!full_index_pending(indexer.db())) return std::nullopt;
  log::info(kLogTarget, "A full index of {} did not finish; running it again", indexer.root().string());
  return run(indexer, progress);
}

}  // namespace zarn::indexer::incremental
