#include "indexer/incremental_sync.hpp"

#include "base/log.hpp"
#include "indexer/batch_sync.hpp"
#include "indexer/file_sync/fill_words.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/reconcile.hpp"
#include "indexer/refresh_target.hpp"
#include "indexer/vanished_folders.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

}  // namespace

SyncStats incremental_sync(const IncrementalIndexer& indexer, std::span<const fs::path> files) {
  SyncStats stats = sync_file_batch(indexer, with_files_of_vanished_folders(indexer, files));
  // A batch that stored files asks for the derived-data refresh, inline when it is due.
  if (stats.files_processed > 0) refresh_derived_data(refresh_target(indexer), true);
  return stats;
}

SyncStats incremental_sync_locked(const IncrementalIndexer& indexer, std::span<const fs::path> files,
                                  std::stop_token stop) {
  std::optional<index_lock::IndexLockGuard> guard =
      index_lock::acquire(indexer.root(), index_lock::role::kIncrementalSync, std::nullopt, stop);
  if (!guard) return {};
  finish_interrupted_full_index(indexer);
  return incremental_sync(indexer, files);
}

namespace {

std::optional<std::string> startup_sync(const IncrementalIndexer& indexer, bool manifest_found);

// Commits tell nothing of what changed on disk while no daemon watched, nor of files whose last sync could
// not be stored: the file cache is compared with the disk before the index is called current. A failure
// leaves that to the periodic reconcile.
void compare_with_disk(const IncrementalIndexer& indexer) {
  try {
    if (const size_t synced = reconcile_with_disk(indexer); synced > 0)
      log::info(kLogTarget, "Start-up compare: {} files brought in line with the disk", synced);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Start-up compare with the disk failed ({}); the periodic reconcile retries it",
              e.what());
  }
}

}  // namespace

std::optional<std::string> sync_on_startup(const IncrementalIndexer& indexer, bool manifest_found) {
  std::optional<std::string> reason = startup_sync(indexer, manifest_found);
  try {
    fill_missing_file_words(indexer);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not fill the file pool of an older index (non-fatal): {}", e.what());
  }
  // A refresh that the last process left pending (it ended first) runs now, behind the sync.
  if (refresh_pending(indexer.db())) refresh_derived_data(refresh_target(indexer), false);
  return reason;
}

namespace {

std::optional<std::string> startup_sync(const IncrementalIndexer& indexer, bool manifest_found) {
  if (std::optional<std::string> reason = reindex_required(indexer.db())) {
    log::info(kLogTarget, "Manifest {}, but a rebuild is pending ({}): running full index",
              manifest_found ? "found" : "absent", *reason);
    full_index_locked(indexer);
    return reason;
  }
  if (!manifest_found) {
    log::info(kLogTarget, "No manifest, running full index");
    full_index_locked(indexer);
    return std::nullopt;
  }
  log::info(kLogTarget, "Manifest found, running incremental sync");
  try {
    checkout_sync_locked(indexer);
  } catch (const std::exception& e) {
    log::error(kLogTarget, "Incremental sync failed: {}, running full index", e.what());
    full_index_locked(indexer);
    return std::nullopt;
  }
  compare_with_disk(indexer);
  return std::nullopt;
}

}  // namespace
}  // namespace zarn::indexer::incremental
