#pragma once
// What a sync owes the rest of the index once it replaced or removed some files' nodes. Other files' calls
// and imports reach those nodes by name, and deleting the nodes took the edges with them, so the edges
// that a fresh full index of the same tree would give are computed again here, in the same sync: the
// imports of other files that may now reach a file that is new or gained names, then the calls of every
// caller whose answer may differ (the callables of the files and of those importers, and every callable
// whose body names a name that the files had or have). Runs on the writing thread under the index lock,
// once the files' own rows are committed: a reader may meet the files' new nodes before the calls into them.

#include <cstdint>
#include <vector>

#include "indexer/indexer.hpp"
#include "indexer/sync_file.hpp"

namespace zarn::indexer::incremental {

// Returns the edges handed to the index. A failure is one warn line: the trailing refresh adds what it can.
uint64_t follow_name_changes(const IncrementalIndexer& indexer, const std::vector<NameChange>& changes);

}  // namespace zarn::indexer::incremental
