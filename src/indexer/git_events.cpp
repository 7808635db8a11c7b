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

std::string head_or_empty(const fs::path& root) {
  try {
    return git_head_commit(root);
  } catch (const Error&) {
    return "";
  }
}

}  // namespace

void merge_recovery(const IncrementalIndexer& indexer) {
  log::info(kLogTarget, "Running merge recovery");
  finish_interrupted_full_index(indexer);
  const std::string base = db::get_meta(indexer.db(), kIndexedAtCommitKey).value_or("");
  if (!base.empty() && !commit_known(indexer.root(), base)) {
    log::info(kLogTarget, "Recorded commit {} is not in the repository, running full index", base);
    run_full_index(indexer);
    return;
  }
  // The paths the merge deleted or renamed away come too: their sync prunes them.
  const std::vector<fs::path> changed = paths_changed_since(indexer.root(), base);
  if (changed.empty()) {
    log::info(kLogTarget, "No files changed since last index");
    return;
  }
  log::info(kLogTarget, "Re-indexing {} changed files after merge", changed.size());
  incremental_sync(indexer, changed);
}

void finalize_for_commit(const IncrementalIndexer& indexer, ManifestWrite who) {
  log::info(kLogTarget, "Finalizing index for commit");
  db::checkpoint_truncate(indexer.db());
  db::optimize(indexer.db());
  write_manifest(indexer, who);
}

bool merge_recovery_locked(const IncrementalIndexer& indexer) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kMergeRecovery, kMergeSkipped);
  if (!guard) return false;
  merge_recovery(indexer);
  reconcile_with_disk_under_lock(indexer);
  if (const std::string head = head_or_empty(indexer.root()); !head.empty())
    record_commit_in_meta(indexer, head);
  finalize_for_commit(indexer, ManifestWrite::from_hook);
  return true;
}

bool finalize_for_commit_locked(const IncrementalIndexer& indexer, ManifestWrite who) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kCommitFinalize, kFinalizeSkipped);
  if (!guard) return false;
  reconcile_with_disk_under_lock(indexer);
  finalize_for_commit(indexer, who);
  return true;
}

bool post_checkout_sync(const IncrementalIndexer& indexer) {
  const std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kCheckoutSync, kCheckoutSkipped);
  if (!guard) return false;
  if (checkout_sync(indexer, ManifestWrite::from_hook) != CheckoutOutcome::rebuilt &&
      reconcile_with_disk_under_lock(indexer) > 0) {
    write_manifest(indexer, ManifestWrite::from_hook);
  }
  return true;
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
