#include "indexer/reconcile.hpp"

#include <map>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "indexer/coverage.hpp"
#include "indexer/file_hash.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/walk.hpp"
#include "parser/relative_path.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr int64_t kNanosPerSecond = 1'000'000'000;

struct CachedFile {
  std::string hash;  // empty: never in line, so that a file cut short in its sync is synced again
  int64_t last_indexed_at = 0;
};

// Ordered, so that the entries the walk did not meet are taken in the same order every run.
using CacheSnapshot = std::map<std::string, CachedFile, std::less<>>;

CacheSnapshot read_cache(const db::GraphDb& db) {
  CacheSnapshot cache;
  auto lease = db.connection();
  db::Statement rows = lease->prepare("SELECT file_path, blake3_hash, last_indexed_at FROM file_cache");
  while (rows.step()) {
    cache.emplace(rows.text(0), CachedFile{rows.is_null(1) ? "" : rows.text(1), rows.integer(2)});
  }
  return cache;
}

bool in_line(const fs::path& file, const CachedFile& cached) {
  if (cached.hash.empty()) return false;
  // Written before the second in which it was indexed: the index read this content.
  if (std::optional<platform::FileInfo> info = platform::file_info(file);
      info && info->mtime_ns >= 0 && info->mtime_ns / kNanosPerSecond < cached.last_indexed_at) {
    return true;
  }
  try {
    return hash_file(file) == cached.hash;
  } catch (const Error&) {
    return false;
  }
}

// On disk but refused by the rules now: its rows go at once.
void prune(const IncrementalIndexer& indexer, const std::string& relative) {
  size_t removed = 0;
  {
    db::Transaction tx(indexer.db().pool());
    removed = db::delete_file(indexer.db(), relative).size();
    tx.commit();
  }
  try {
    db::delete_lsp_edges_by_source(indexer.db(), relative);
  } catch (const Error&) {
  }
  log::info(kLogTarget,
            "Reconciliation: pruned {} — present on disk but excluded by current index rules ({} nodes)",
            relative, removed);
}

size_t reconcile(const IncrementalIndexer& indexer, bool lock_held, const std::stop_token& stop) {
  const fs::path& root = indexer.root();
  CacheSnapshot cache = read_cache(indexer.db());
  const WorkspaceWalk walk = walk_workspace(root);
  write_coverage_report(root, walk, indexer.db());

  std::vector<fs::path> out_of_sync;
  for (const fs::path& file : filter_indexable_files(indexer.rules(), walk.files)) {
    auto cached = cache.find(parser::relative_path(file, root));
    if (cached == cache.end()) {
      out_of_sync.push_back(file);
      continue;
    }
    if (!in_line(file, cached->second)) out_of_sync.push_back(file);
    cache.erase(cached);
  }

  size_t deleted = 0;
  size_t pruned = 0;
  if (walk.walk_errors == 0) {
    for (const auto& [relative, cached] : cache) {
      const fs::path file = root / relative;
      if (platform::file_info(file)) {
        prune(indexer, relative);
        ++pruned;
      } else {
        out_of_sync.push_back(file);
        ++deleted;
      }
    }
  } else if (!cache.empty()) {
    log::warn(kLogTarget,
              "Reconciliation: {} walk error(s) — keeping {} index entr{} that did not appear in the walk "
              "(unreadable ≠ deleted)",
              walk.walk_errors, cache.size(), cache.size() == 1 ? "y" : "ies");
  }

  if (out_of_sync.empty()) return pruned;
  log::info(kLogTarget, "Reconciliation: {} files out of sync with the index ({} deleted) — syncing",
            out_of_sync.size(), deleted);
  if (lock_held) {
    incremental_sync(indexer, out_of_sync);
  } else {
    incremental_sync_locked(indexer, out_of_sync, stop);
  }
  return out_of_sync.size() + pruned;
}

}  // namespace

size_t reconcile_with_disk(const IncrementalIndexer& indexer, std::stop_token stop) {
  if (stop.stop_requested()) return 0;  // not even the walk
  return reconcile(indexer, false, stop);
}

size_t reconcile_with_disk_under_lock(const IncrementalIndexer& indexer) {
  return reconcile(indexer, true, {});
}

}  // namespace zarn::indexer::incremental
