#include "indexer/git_events.hpp"

#include "base/log.hpp"
#include "base/text.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/maintenance.hpp"
#include "indexer/full_index.hpp"
#include "indexer/git_changes.hpp"
#include "indexer/hook_lock.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/manifest.hpp"
#include "indexer/reconcile.hpp"
#include "indexer/zarn_files.hpp"
#include "utils/git.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

}  // namespace

void merge_recovery(const IncrementalIndexer& indexer) {
  log::info(kLogTarget, "Running merge recovery");
  finish_interrupted_full_index(indexer);
  const std::string base = db::get_meta(indexer.db(), kIndexedAtCommitKey).value_or("");
  // The paths the merge deleted or renamed away come too: their sync prunes them.
  const std::vector<fs::path> changed = paths_changed_since(indexer.root(), base);
  if (changed.empty()) {
    log::info(kLogTarget, "No files changed since last index");
    return;
  }
  log::info(kLogTarget, "Re-indexing {} changed files after merge", changed.size());
  incremental_sync(indexer, changed);
  finalize_for_commit(indexer);
}

void finalize_for_commit(const IncrementalIndexer& indexer) {
  log::info(kLogTarget, "Finalizing index for commit");
  db::checkpoint_truncate(indexer.db());
  db::optimize(indexer.db());
  write_manifest(indexer);
}

bool merge_recovery_locked(const IncrementalIndexer& indexer) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kMergeRecovery, kMergeSkipped);
  if (guard) merge_recovery(indexer);
  return guard.has_value();
}

bool finalize_for_commit_locked(const IncrementalIndexer& indexer) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kCommitFinalize, kFinalizeSkipped);
  if (guard) finalize_for_commit(indexer);
  return guard.has_value();
}

bool post_checkout_sync(const IncrementalIndexer& indexer) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kCheckoutSync, kCheckoutSkipped);
  if (guard && checkout_sync(indexer) == CheckoutOutcome::at_recorded_commit) {
    reconcile_with_disk_under_lock(indexer);
  }
  return guard.has_value();
}

void stage_manifest(const fs::path& root) {
  platform::Command command = utils::git_command();
  command.argv.insert(command.argv.end(), {"add", "--", (fs::path(kZarnFolder) / kManifestFile).string()});
  command.cwd = root;
  platform::ProcessResult result = platform::run(command);
  if (!result.success()) {
    throw Error::format("Cannot stage the manifest in {}: {}", root.string(),
                        text::trim(text::to_valid_utf8(result.err)));
  }
}

}  // namespace zarn::indexer::incremental
