#pragma once
// What the index does for git events. After a merge, merge recovery syncs every file that differs between
// the commit `meta` records and the new HEAD, deleted ones included; a recorded commit that git no longer
// knows gives a full index instead. Before a commit, commit finalize folds the write-ahead log into the
// database, refreshes the planner's statistics and rewrites the manifest; whether the manifest is then
// staged is the caller's choice. The plain forms run on the calling thread, which holds the root's index
// lock. The `_locked` forms are what the hooks run: they take the lock for at most 10 seconds and skip,
// with a warning and no error, when another indexer keeps it. Each then also reconciles the disk, so that
// edits no watcher saw and files no diff names (a checkout of the very commit recorded, a rebase's picks)
// are in too: the index is then one a fresh full index of the work tree would give.

#include "indexer/indexer.hpp"
#include "indexer/manifest.hpp"

namespace zarn::indexer::incremental {

// Throws when `meta` cannot be read, git fails, or the full index fails.
void merge_recovery(const IncrementalIndexer& indexer);
// Throws when the checkpoint, the optimize or the manifest write fails; the later steps then do not run.
void finalize_for_commit(const IncrementalIndexer& indexer, ManifestWrite who = ManifestWrite::untracked);

// False when the lock stayed busy and nothing ran. Merge recovery then names HEAD in `meta` and finalizes.
bool merge_recovery_locked(const IncrementalIndexer& indexer);
// The pre-commit hook's: the work tree is what the commit leaves, so the disk is reconciled before the
// finalize; `who` is `staged` when the caller stages the manifest.
bool finalize_for_commit_locked(const IncrementalIndexer& indexer,
                                ManifestWrite who = ManifestWrite::from_hook);

// What the post-checkout and post-rewrite hooks run: a checkout sync under the lock ("checkout sync", at most
// 10 seconds), then, unless the index was built anew, the disk reconciled. False when the lock stayed busy.
// Throws what the checkout sync and the reconcile throw.
bool post_checkout_sync(const IncrementalIndexer& indexer);

// Adds `.zarn/manifest.json` to git's staging area, for a commit that carries it. Throws "Cannot stage the
// manifest in {root}: {stderr}" when git refuses.
void stage_manifest(const fs::path& root);

}  // namespace zarn::indexer::incremental
