#pragma once
// The safety net under the watcher: the index's `file_cache` compared with a fresh walk of the workspace.
// Files new, changed or gone on disk go to the incremental sync; files still on disk that the index rules
// now refuse (an ignore file, `exclude_patterns`, the size cap, a nested checkout) are pruned at once. A walk
// that met unreadable folders deletes nothing, since an unreadable folder is not a deleted one. Runs on the
// calling thread; it keeps no state between runs.

#include <cstddef>
#include <stop_token>

#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// The number of files brought back in line: those handed to the sync plus those pruned. The prunes take no
// index lock; the sync takes it as "incremental sync", waiting until it is free or `stop` is requested, when
// the sync is left out; nothing at all is done once it was. Throws when `file_cache` cannot be read, the root
// cannot be walked, a prune fails, or the sync fails.
size_t reconcile_with_disk(const IncrementalIndexer& indexer, std::stop_token stop = {});
// The same for a caller that already holds the index lock, under which the sync then runs.
size_t reconcile_with_disk_under_lock(const IncrementalIndexer& indexer);

}  // namespace zarn::indexer::incremental
