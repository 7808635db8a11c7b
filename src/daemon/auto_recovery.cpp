// The health check's repairs of entry 0: reopening a file replaced under the daemon, and the rebuild of a
// database that is gone or damaged, moved aside with its memory carried over.

#include <array>
#include <system_error>

#include "base/log.hpp"
#include "daemon/health_check.hpp"
#include "daemon/health_files.hpp"
#include "db/graph_db/graph_db.hpp"
#include "indexer/damaged_index.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

}  // namespace

std::shared_ptr<const db::GraphDb> HealthCheck::reopen_if_replaced(std::shared_ptr<const db::GraphDb> db) {
  std::optional<platform::FileInfo> info;
  try {
    info = platform::file_info(targets_.db_path);
  } catch (const Error&) {
  }
  const std::optional<FileId> on_disk =
      info ? std::optional<FileId>(FileId{info->device, info->inode}) : std::nullopt;
  if (known_db_.lock() != db) {  // a handle not seen before: take the file it was opened on as it is now
    known_db_ = db;
    known_file_ = on_disk;
    return db;
  }
  if (!on_disk || on_disk == known_file_ || !info->is_regular()) return db;
  // Another file has taken the path: the handle's connections still read the one that was unlinked. One
  // attempt per file; one that does not open is left to the probe.
  known_file_ = on_disk;
  log::warn(kLogTarget, "The index file was replaced on disk — reopening it");
  try {
    install(open_primary_index(targets_.root, targets_.db_path));
  } catch (const std::exception& e) {
    // The probe of the path tells next whether the new file is damaged.
    log::warn(kLogTarget, "Could not reopen the replaced index: {}", e.what());
    return db;
  }
  return primary_db();
}

void HealthCheck::install(std::shared_ptr<db::GraphDb> db) {
  std::optional<platform::FileInfo> info;
  try {
    info = platform::file_info(targets_.db_path);
  } catch (const Error&) {
  }
  known_db_ = db;
  known_file_ = info ? std::optional<FileId>(FileId{info->device, info->inode}) : std::nullopt;
  targets_.repos->update([&](std::vector<socket_server::ServedRepo>& repos) {
    if (!repos.empty()) repos.front().db = std::move(db);
  });
  if (targets_.after_swap) targets_.after_swap();
}

void HealthCheck::finish_pending_full_index(const std::shared_ptr<const db::GraphDb>& db) {
  if (!indexer::incremental::full_index_pending(*db)) return;
  // A holder of the lock may be the full index itself, still running; a free lock means that it died.
  const std::optional<indexer::index_lock::IndexLockGuard> lock =
      [&]() -> std::optional<indexer::index_lock::IndexLockGuard> {
    try {
      return indexer::index_lock::acquire(targets_.root, indexer::index_lock::role::kFullIndex,
                                          std::chrono::milliseconds(0), targets_.stop);
    } catch (const std::exception& e) {
      log::warn(kLogTarget, "Could not take the index lock to finish a full index: {}", e.what());
      return std::nullopt;
    }
  }();
  if (!lock) return;
  try {
    indexer::incremental::finish_interrupted_full_index(
        indexer::incremental::IncrementalIndexer(targets_.root, std::const_pointer_cast<db::GraphDb>(db)));
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Could not finish the interrupted full index: {}", e.what());
  }
}

void HealthCheck::recover(time::Instant now) {
  log::warn(kLogTarget, "Starting auto-recovery: moving the corrupt DB aside and reindexing");
  state_.last_recovery_at = now;
  ++state_.recovery_attempts;

  const std::optional<indexer::index_lock::IndexLockGuard> lock =
      [&]() -> std::optional<indexer::index_lock::IndexLockGuard> {
    try {
      return indexer::index_lock::acquire(targets_.root, indexer::index_lock::role::kAutoRecovery,
                                          std::nullopt, targets_.stop);
    } catch (const std::exception& e) {
      log::error(kLogTarget, "Auto-recovery lock failed: {}", e.what());
      return std::nullopt;
    }
  }();
  if (!lock) return;  // failed, or the daemon is stopping

  // Another indexer may have repaired or rebuilt the database while this one waited.
  const std::shared_ptr<const db::GraphDb> current = primary_db();
  if (utils::path_exists(targets_.db_path) && current) {
    const db::DbHealth health = db::probe_health(*current, db::ProbeDepth::Pages);
    if (health == db::DbHealth::Unavailable) {
      log::warn(kLogTarget,
                "DB became inaccessible (not corrupt) under the recovery lock — skipping recovery");
      return;
    }
    if (health == db::DbHealth::Healthy) {
      log::info(kLogTarget, "DB healthy again after waiting for another indexer — skipping recovery");
      return;
    }
  }

  std::shared_ptr<db::GraphDb> fresh;
  try {
    // The repository's own rules, its secret-file filter included: a rebuild never takes in what the
    // index it replaces kept out.
    const indexer::incremental::IncrementalIndexer rules(targets_.root, nullptr);
    fresh =
        indexer::incremental::rebuild_damaged_index(
            rules, targets_.db_path, current ? current->query_stemming() : false, time::SystemClock::now())
            .db;
  } catch (const std::exception& e) {
    log::error(kLogTarget, "Recovery reindex failed: {}", e.what());
    return;
  }
  install(std::move(fresh));
  write_marker(targets_.marker);
  log::info(kLogTarget, "Auto-recovery complete, index rebuilt and DB swapped");
}

}  // namespace zarn::daemon
