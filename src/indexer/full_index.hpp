#pragma once
// The full index: the whole repository walked, a new graph built from the files on disk in a database beside
// the live one, with every derived pass, its stamps and its full-text table, then put in place of the live
// graph in one commit, memory untouched; an index with no graph yet is filled in place. Readers see the
// old graph until that commit. A run that is cut short (killed, or failed) leaves the live index as it was
// with a mark in `meta`, and the next sync or start runs it again. Runs on the calling thread; the plain
// forms need the caller to hold the root's index lock.

#include <optional>

#include "indexer/batch_sync.hpp"
#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// Throws when the workspace cannot be walked or the new graph cannot be built or put in place; the live
// graph is then as it was.
// Files that fail and passes that fail are logged and skipped. Prints nothing.
SyncStats run_full_index(const IncrementalIndexer& indexer, const BatchProgress& progress = {});
// The same, under the index lock taken as "full index".
SyncStats full_index_locked(const IncrementalIndexer& indexer, const BatchProgress& progress = {});

// Whether a full index was started and has not put its graph in place.
bool full_index_pending(const db::GraphDb& db);
// Runs again a full index that did not reach its end. None when no full index was left unfinished. The
// caller holds the lock.
std::optional<SyncStats> finish_interrupted_full_index(const IncrementalIndexer& indexer,
                                                       const BatchProgress& progress = {});

}  // namespace zarn::indexer::incremental
