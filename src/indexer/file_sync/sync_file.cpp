#include "indexer/sync_file.hpp"

#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/file_sync/reading.hpp"
#include "indexer/file_sync/store.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

}  // namespace

SyncStats sync_single_file(const IncrementalIndexer& indexer, const fs::path& path,
                           [[maybe_unused]] std::optional<int64_t> file_change_id) {
  FileReading reading =
      read_for_sync(indexer, path, read_rules(indexer.root(), false),
                    [&](const std::string& relative) { return db::get_file_hash(indexer.db(), relative); });
  // With a `file_change_id`, the symbol differences of the change are computed from the nodes the file has
  // now, loaded here, and the new ones; that belongs to agent memory's change records.
  FileSync sync = store_reading(indexer, std::move(reading));
  // For a stored file, these join here as their modules are built: its imports resolved (their edges added
  // to `edges_added`), memory's observations of its `removed_ids` marked stale, its language-server edges
  // reconciled, and the symbol differences stored.
  return sync.stats;
}

SyncStats sync_files_locked(const IncrementalIndexer& indexer, const fs::path& path,
                            std::optional<int64_t> file_change_id) {
  index_lock::IndexLockGuard guard =
      index_lock::acquire_unbounded(indexer.root(), index_lock::role::kFileSync);
  try {
    finish_interrupted_full_index(indexer);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not finish the interrupted full index: {}", e.what());
  }
  return sync_single_file(indexer, path, file_change_id);
}

}  // namespace zarn::indexer::incremental
