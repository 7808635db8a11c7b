#pragma once
// The full index: the whole repository walked, the index emptied and filled again from the files on disk,
// then every derived pass over the new graph, the `meta` stamps, the manifest and the full-text table. A run
// that is cut short (killed, or failed after the index was emptied) leaves a mark in `meta`, and the next
// sync or start finishes it. Runs on the calling thread; the plain forms need the caller to hold the root's
// index lock.

#include <optional>

#include "indexer/batch_sync.hpp"
#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// Throws when the workspace cannot be walked or the index cannot be emptied; the index is then as it was.
// Files that fail and passes that fail are logged and skipped. Prints nothing.
SyncStats run_full_index(const IncrementalIndexer& indexer, const BatchProgress& progress = {});
// The same, under the index lock taken as "full index".
SyncStats full_index_locked(const IncrementalIndexer& indexer, const BatchProgress& progress = {});

// Finishes a full index that did not reach its end: stores the files it had not stored (those it stored
// match their hashes and are left alone), prunes the files gone since, and runs everything after the
// store. None when no full index was left unfinished. The caller holds the lock.
std::optional<SyncStats> finish_interrupted_full_index(const IncrementalIndexer& indexer,
                                                       const BatchProgress& progress = {});

}  // namespace zarn::indexer::incremental
