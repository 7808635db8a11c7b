#pragma once
// A folder moved or deleted as a whole is reported by its own path only: nothing names the files that were
// indexed below it. The syncs widen such a path to those files, so that they are pruned with it. Runs on
// the calling thread; reads the index only.

#include <filesystem>
#include <span>
#include <vector>

#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// `paths`, each followed by the indexed files below it when it is gone from disk; each path once. Never
// throws: a path whose files cannot be read from `file_cache` stands alone, with a warning.
std::vector<fs::path> with_files_of_vanished_folders(const IncrementalIndexer& indexer,
                                                     std::span<const fs::path> paths);

}  // namespace zarn::indexer::incremental
