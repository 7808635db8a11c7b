#pragma once
// What the index does for two git events. After a merge, merge recovery syncs every file that differs
// between the commit `meta` records and the new HEAD, deleted ones included, then finalizes. Before a
// commit, commit finalize folds the write-ahead log into the database, refreshes the planner's statistics
// and rewrites the manifest, syncing no file; whether the manifest is then staged is the caller's choice.
// The plain forms run on the calling thread, which holds the root's index lock; the `_locked` forms take
// it for at most 10 seconds and skip, with a warning and no error, when another indexer keeps it.

#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// Throws when `meta` cannot be read, git fails, or the finalize fails.
void merge_recovery(const IncrementalIndexer& indexer);
// Throws when the checkpoint, the optimize or the manifest write fails; the later steps then do not run.
void finalize_for_commit(const IncrementalIndexer& indexer);

// False when the lock stayed busy and nothing ran.
bool merge_recovery_locked(const IncrementalIndexer& indexer);
bool finalize_for_commit_locked(const IncrementalIndexer& indexer);

// What the post-checkout hook runs: a checkout sync under the lock ("checkout sync", at most 10 seconds).
// When HEAD is the very commit the manifest records, git has no change to report, yet the working tree may
// differ from the index: commit finalize records the commit's parent, so checking that parent out again
// changes files that no diff shows. Then the disk itself is reconciled, under the same lock. False when the
// lock stayed busy. Throws what the checkout sync and the reconcile throw.
bool post_checkout_sync(const IncrementalIndexer& indexer);

// Adds `.zarn/manifest.json` to git's staging area, for a commit that carries it. Throws "Cannot stage the
// manifest in {root}: {stderr}" when git refuses.
void stage_manifest(const fs::path& root);

}  // namespace zarn::indexer::incremental
