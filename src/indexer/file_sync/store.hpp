#pragma once
// The half of a file's sync that writes: the file's old rows out and its new rows in, in one transaction
// (a part of the caller's when it has one open), with what follows a stored file: the IMPORTS edges from
// other files held across the save, memory's observations of the removed nodes marked stale, the file's
// language-server edges restored and the symbol differences of a recorded change. Runs on the one writing
// thread, in the order of the files.

#include <cstdint>
#include <optional>

#include "indexer/file_sync/reading.hpp"
#include "indexer/symbol_resolver.hpp"
#include "indexer/sync_file.hpp"

namespace zarn::indexer::incremental {

struct StoreOptions {
  // Resolves the file's own imports in its transaction; a batch leaves them until all its files are stored.
  const symbol_resolver::SymbolResolver* resolver = nullptr;
  // The file is one of a full index, whose passes copy every language-server edge in and resolve every call
  // afterwards: its language-server rows stay, and neither they nor its names are followed here.
  bool whole_index = false;
  // agent memory's record of the change, for its symbol differences
  std::optional<int64_t> file_change_id;
};

// Throws the reading's own error for a file that could not be read, and the index's errors, after which the
// transaction is rolled back and the file's old rows stay. The steps after the store only log their
// failures.
FileSync store_reading(const IncrementalIndexer& indexer, FileReading reading,
                       const StoreOptions& options = {});

// The name memory links observations under: the root's last component, or "primary" without one.
std::string repo_alias(const fs::path& root);

}  // namespace zarn::indexer::incremental
