#pragma once
// The rebuild of an index that SQLite reports damaged: the file is moved aside (never deleted, so that
// whatever it still holds can be read back), a new index is made in its place, the memory rows that can
// still be read are carried into it, and a full index fills its graph. Shared by the daemon's start-up
// and health check and the `index` command. The caller holds the root's index lock.

#include <cstdint>
#include <filesystem>
#include <memory>

#include "base/time.hpp"
#include "indexer/indexer.hpp"

namespace zarn::indexer::incremental {

// A new, empty index in the place of a damaged one, with the memory rows that could still be read.
struct MovedIndex {
  std::shared_ptr<db::GraphDb> db;  // the new index, at the damaged one's path
  fs::path moved_to;                // `<index.db>.corrupt-<UTC time>`
  int64_t memory_rows = 0;          // carried over from the damaged file
};

// Moves the damaged index at `db_path` aside and makes a new one there, with the query-stemming switch
// given, holding the damaged one's readable memory. Throws `Error` when the file cannot be moved aside or
// the new index cannot be made; what was moved aside stays.
MovedIndex move_damaged_index(const fs::path& db_path, bool query_stemming, time::SystemTime now);

// The new index filled by a full index.
struct RebuiltIndex : MovedIndex {
  SyncStats stats;
};

// Rebuilds the damaged index at `db_path` with the root and rules of `rules` (whose own database is not
// used) and the query-stemming switch given. Throws `Error` when the file cannot be moved aside or the new
// index cannot be made or filled; what was moved aside stays.
RebuiltIndex rebuild_damaged_index(const IncrementalIndexer& rules, const fs::path& db_path,
                                   bool query_stemming, time::SystemTime now);

// What to tell the user about a rebuild: where the damaged file went and what was carried.
std::string rebuilt_index_note(const RebuiltIndex& rebuilt);

}  // namespace zarn::indexer::incremental
