#pragma once
// Bringing a list of files into the index, as the single-file sync does each one: the storing phase of the
// full index, and what the incremental and checkout syncs hand their changed files to. Files are read,
// hashed, parsed and rendered in a pool, and written in list order from the calling thread, a thousand
// files a transaction (every commit writes again each index page that its files touched, and node ids are
// random); each file's rows stay all or nothing. A file that cannot be indexed is logged and
// counted, and never stops the batch. The caller holds the root's index lock.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "indexer/indexer.hpp"
#include "indexer/sync_file.hpp"

namespace zarn::indexer::incremental {

// Called on the writing thread after each file: how many of how many are done.
using BatchProgress = std::function<void(size_t done, size_t total)>;

struct BatchSync {
  SyncStats stats;                 // `duration_ms` is the batch's own
  std::vector<StoredFile> stored;  // in list order, for the passes that follow the batch
  std::vector<NameChange> names;   // of the files replaced or removed, in list order
  // Files that were stored but then rolled back with their transaction (a full disk, an I/O error), and the
  // first failure's text. They are in `files_skipped`, not in `stored`.
  uint64_t files_lost = 0;
  std::optional<std::string> loss_reason;
};

struct BatchOptions {
  BatchProgress progress;
  // The paths come from a walk of the root just made: the walk's own tests are not repeated for each.
  bool from_walk = false;
  // The batch is a full index (see `StoreOptions::whole_index`).
  bool whole_index = false;
};

// Stores the files and nothing more: what follows a stored file is the caller's.
BatchSync store_file_batch(const IncrementalIndexer& indexer, std::span<const fs::path> paths,
                           const BatchOptions& options = {});

// `store_file_batch`, then the imports of all stored files are resolved, with the project hints loaded once.
SyncStats sync_file_batch(const IncrementalIndexer& indexer, std::span<const fs::path> paths);

}  // namespace zarn::indexer::incremental
