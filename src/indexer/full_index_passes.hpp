#pragma once
// The derived passes of a full index, over the graph it has just stored: imports, call edges, callback
// registrations and Razor bindings, then git lineage, co-change coupling and term statistics. Each runs
// whatever the ones before did; a failure is one WARN line and the next pass runs. Runs on the full index's
// thread, under its index lock and outside any open transaction.

#include <cstdint>
#include <vector>

#include "indexer/indexer.hpp"
#include "indexer/sync_file.hpp"

namespace zarn::indexer::incremental {

enum class ImportSource {
  kept,      // every file was stored by this run, which kept its imports
  reparsed,  // some were stored by an earlier run: every file is parsed again for its imports
};

// The edge and folder-import rows that the passes stored; only those two counts are set.
SyncStats run_full_index_passes(const IncrementalIndexer& indexer, const std::vector<StoredFile>& stored,
                                ImportSource imports);

}  // namespace zarn::indexer::incremental
