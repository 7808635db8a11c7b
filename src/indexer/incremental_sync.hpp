#pragma once
// Bringing an existing index up to date without a full index: a given list of files (the watcher's batches,
// a caller's files, the reconcile with disk, merge recovery), the files git reports changed since the commit
// the manifest records (after a checkout), and the choice made when the daemon starts serving a root. The
// plain forms run on the calling thread, which holds the root's index lock; the `_locked` forms take it.

#include <optional>
#include <span>
#include <stop_token>
#include <string>
#include <string_view>

#include "indexer/indexer.hpp"
#include "indexer/manifest.hpp"

namespace zarn::indexer::incremental {

// `meta` keys of the commit and time the index was last brought to as a whole.
inline constexpr std::string_view kIndexedAtCommitKey = "indexed_at_commit";
inline constexpr std::string_view kIndexedAtTsKey = "indexed_at_ts";

// Syncs the files (absolute paths; a path that is gone is pruned from the index, and so is every indexed file
// below it). Never throws: files that cannot be indexed are logged and counted.
SyncStats incremental_sync(const IncrementalIndexer& indexer, std::span<const fs::path> files);
// The same under the lock, taken as "incremental sync" without a time limit, after finishing a full index
// that was cut short. Throws for the lock and for a failure to finish that full index. A `stop` requested
// while it waits for the lock ends the wait, and nothing is synced.
SyncStats incremental_sync_locked(const IncrementalIndexer& indexer, std::span<const fs::path> files,
                                  std::stop_token stop = {});

// What a checkout sync did.
enum class CheckoutOutcome {
  nothing,             // neither `meta` nor, without it, the manifest records a commit
  at_recorded_commit,  // HEAD is the commit recorded: git reports no change to sync
  synced,   // the files changed (or deleted) since that commit; `meta` and the manifest now at HEAD
  rebuilt,  // the index was empty, or its commit unknown to git, so it was built again from the working tree
  lock_busy,  // the locked entry found another indexer at work for longer than it waits
};

// The commit recorded is `meta`'s, which names what the index holds; the manifest's only where `meta` has
// none. `who` is the manifest's writer (see `ManifestWrite`). Throws for an unreadable or invalid manifest
// that had to be read, a failed git query, a failed walk of the rebuild and a failed full index.
CheckoutOutcome checkout_sync(const IncrementalIndexer& indexer,
                              ManifestWrite who = ManifestWrite::untracked);
// The same under the lock, taken as "checkout sync" for at most 10 seconds; a busy lock is skipped with a
// warning and is no error.
CheckoutOutcome checkout_sync_locked(const IncrementalIndexer& indexer);

// `meta` names `commit` as the one the index stands at, and now as the time; failures are dropped, which only
// costs a later sync work.
void record_commit_in_meta(const IncrementalIndexer& indexer, const std::string& commit);

// A checkout sync followed by a compare of the file cache with the disk when `manifest_found`; a full index
// when there is none, a rebuild is pending, or the checkout sync fails; then the file pool of an index from
// before the pool is filled. The pending rebuild's reason when that rebuild ran. Throws the full index's
// error.
std::optional<std::string> sync_on_startup(const IncrementalIndexer& indexer, bool manifest_found);

}  // namespace zarn::indexer::incremental
