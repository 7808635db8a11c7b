#include "indexer/sync_file.hpp"

#include "base/log.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "indexer/derived_passes.hpp"
#include "indexer/derived_refresh.hpp"
#include "indexer/file_sync/follow_names.hpp"
#include "indexer/file_sync/reading.hpp"
#include "indexer/file_sync/store.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/index_lock.hpp"
#include "indexer/refresh_target.hpp"
#include "indexer/vanished_folders.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

}  // namespace

SyncStats sync_single_file(const IncrementalIndexer& indexer, const fs::path& path,
                           std::optional<int64_t> file_change_id) {
  FileReading reading =
      read_for_sync(indexer, path, read_rules(indexer.root(), false),
                    [&](const std::string& relative) { return db::get_file_hash(indexer.db(), relative); });
  // The resolver loads the project hints: only for a file that has imports to resolve.
  std::optional<symbol_resolver::SymbolResolver> resolver;
  if (reading.parsed && !reading.parsed->imports.empty() && !reading.parsed->nodes.empty()) {
    resolver.emplace(indexer.root(), indexer.db());
  }
  FileSync sync =
      store_reading(indexer, std::move(reading),
                    {.resolver = resolver ? &*resolver : nullptr, .file_change_id = file_change_id});
  // The file's rows are served from here on. The calls and imports of other files that reach its names come
  // back after them, as in a batch: their scan reads every callable of the index, and outside a transaction
  // it runs on worker threads.
  if (sync.names) sync.stats.edges_added += follow_name_changes(indexer, {*sync.names});
  return sync.stats;
}

SyncStats sync_files_locked(const IncrementalIndexer& indexer, const fs::path& path,
                            std::optional<int64_t> file_change_id, DerivedRefresh refresh,
                            std::stop_token stop) {
  std::optional<index_lock::IndexLockGuard> guard =
      index_lock::acquire(indexer.root(), index_lock::role::kFileSync, std::nullopt, stop);
  if (!guard) return {};
  try {
    finish_interrupted_full_index(indexer);
  } catch (const Error& e) {
    log::warn(kLogTarget, "Could not finish the interrupted full index: {}", e.what());
  }
  // A folder that went as a whole takes its indexed files with it.
  if (std::vector<fs::path> files = with_files_of_vanished_folders(indexer, {&path, 1}); files.size() > 1) {
    return incremental_sync(indexer, files);
  }
  const SyncStats stats = sync_single_file(indexer, path, file_change_id);
  if (stats.files_processed == 0 && stats.nodes_removed == 0) return stats;
  if (refresh == DerivedRefresh::now) {
    run_derived_passes(indexer.db(), indexer.root());
  } else {
    refresh_derived_data(refresh_target(indexer), false);
  }
  return stats;
}

}  // namespace zarn::indexer::incremental
