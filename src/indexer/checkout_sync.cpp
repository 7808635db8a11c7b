// The checkout sync: the diff path for an index with data, the rebuild path for an empty one.

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/time.hpp"
#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/maintenance.hpp"
#include "db/graph_db/stats.hpp"
#include "indexer/batch_sync.hpp"
#include "indexer/full_index.hpp"
#include "indexer/full_index_passes.hpp"
#include "indexer/git_changes.hpp"
#include "indexer/hook_lock.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/manifest.hpp"
#include "indexer/walk.hpp"
#include "indexer/zarn_files.hpp"
#include "platform/fs.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";

bool holds_data(const db::GraphDb& db) {
  try {
    return db::get_stats(db).node_count >= 1;
  } catch (const Error&) {
    return false;
  }
}

std::string head_or_empty(const fs::path& root) {
  try {
    return git_head_commit(root);
  } catch (const Error&) {
    return "";
  }
}

// Moves `meta` and the manifest to HEAD; failures leave them behind, which only costs a later sync work.
void record_head(const IncrementalIndexer& indexer, const std::string& head, ManifestWrite who) {
  record_commit_in_meta(indexer, head);
  try {
    write_manifest(indexer, who);
  } catch (const std::exception& e) {
    log::warn(kLogTarget, "Manifest not refreshed after checkout sync: {}", e.what());
  }
}

// The commit this index was last brought to. `meta` says what the index holds, whatever a checkout made of
// the manifest: a tracked one is the other branch's, a deleted one is gone. The manifest speaks only for an
// index that never recorded a commit. Empty when neither names one.
std::string recorded_commit(const IncrementalIndexer& indexer, const fs::path& manifest_path) {
  try {
    std::string commit = db::get_meta(indexer.db(), kIndexedAtCommitKey).value_or("");
    if (!commit.empty()) return commit;
  } catch (const Error&) {
  }
  const std::optional<std::string> text = platform::read_regular_file(manifest_path);
  if (!text) return "";
  const Json manifest = json::parse(*text);
  const auto recorded = manifest.is_object() ? manifest.find(kIndexedAtCommitKey) : manifest.end();
  if (recorded == manifest.end() || !recorded->is_string()) return "";
  return recorded->get<std::string>();
}

CheckoutOutcome sync_changes(const IncrementalIndexer& indexer, const std::string& commit,
                             ManifestWrite who) {
  if (commit.empty()) return CheckoutOutcome::nothing;
  const std::string head = head_or_empty(indexer.root());
  if (commit == head) return CheckoutOutcome::at_recorded_commit;
  if (!commit_known(indexer.root(), commit)) {
    log::info(kLogTarget, "Recorded commit {} is not in the repository, running full index", commit);
    run_full_index(indexer);
    return CheckoutOutcome::rebuilt;
  }

  // The paths the checkout deleted or renamed away come too: their sync prunes them.
  const std::vector<fs::path> changed =
      filter_indexable_files(indexer.rules(), paths_changed_since(indexer.root(), commit));
  if (!changed.empty()) {
    log::info(kLogTarget, "Syncing {} changed files after checkout", changed.size());
    incremental_sync(indexer, changed);
  }
  if (!head.empty()) record_head(indexer, head, who);
  return CheckoutOutcome::synced;
}

CheckoutOutcome rebuild(const IncrementalIndexer& indexer, const Json& manifest) {
  log::info(kLogTarget, "No index DB found, rebuilding from manifest file hashes");
  const auto hashes = manifest.is_object() ? manifest.find("file_hashes") : manifest.end();
  if (hashes == manifest.end() || !hashes->is_object() || hashes->empty()) {
    log::info(kLogTarget, "Manifest has no file_hashes, falling back to full index");
    run_full_index(indexer);
    return CheckoutOutcome::rebuilt;
  }
  const std::vector<fs::path> files =
      filter_indexable_files(indexer.rules(), list_workspace_files(indexer.root()));
  log::info(kLogTarget, "Rebuilding index: {} files from manifest", files.size());
  BatchSync batch = store_file_batch(indexer, files);
  SyncStats stats = batch.stats;
  // The derived passes of a full index: the batch's imports, the call passes, lineage, coupling, terms.
  stats += run_full_index_passes(indexer, batch.stored, ImportSource::kept);

  const std::string head = head_or_empty(indexer.root());
  try {
    if (!head.empty()) db::set_meta(indexer.db(), kIndexedAtCommitKey, head);
    db::set_meta(indexer.db(), kIndexedAtTsKey, time::format_rfc3339_utc(time::SystemClock::now()));
    db::optimize(indexer.db());
  } catch (const Error&) {
  }
  log::info(kLogTarget, "Rebuild from manifest complete: {} files, {}", stats.files_processed,
            added_text(stats));
  return CheckoutOutcome::rebuilt;
}

}  // namespace

void record_commit_in_meta(const IncrementalIndexer& indexer, const std::string& commit) {
  try {
    db::set_meta(indexer.db(), kIndexedAtCommitKey, commit);
  } catch (const Error&) {
  }
  try {
    db::set_meta(indexer.db(), kIndexedAtTsKey, time::format_rfc3339_utc(time::SystemClock::now()));
  } catch (const Error&) {
  }
}

CheckoutOutcome checkout_sync(const IncrementalIndexer& indexer, ManifestWrite who) {
  log::info(kLogTarget, "Running checkout sync");
  finish_interrupted_full_index(indexer);
  const fs::path manifest_path = indexer.root() / kZarnFolder / kManifestFile;
  if (holds_data(indexer.db())) return sync_changes(indexer, recorded_commit(indexer, manifest_path), who);
  const std::optional<std::string> manifest_text = platform::read_regular_file(manifest_path);
  if (!manifest_text) {
    run_full_index(indexer);
    return CheckoutOutcome::rebuilt;
  }
  return rebuild(indexer, json::parse(*manifest_text));
}

CheckoutOutcome checkout_sync_locked(const IncrementalIndexer& indexer) {
  std::optional<index_lock::IndexLockGuard> guard =
      acquire_hook_lock(indexer.root(), index_lock::role::kCheckoutSync, kCheckoutSkipped);
  if (!guard) return CheckoutOutcome::lock_busy;
  return checkout_sync(indexer);
}

}  // namespace zarn::indexer::incremental
