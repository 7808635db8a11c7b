#pragma once
// Putting a code graph built in a database file of its own in place of an index's graph, in one write
// transaction, and carrying the memory of a damaged index into a new one. Readers of the live index see the
// old graph until the swap commits and the new one after it (WAL snapshots); the memory tables (sessions,
// observations, rules, logs, savings, feedback) and the language-server edges are never touched by the
// swap. Called by the indexer that holds the repository's index lock, on its own thread.

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::db {

namespace fs = std::filesystem;

// "1" in `meta` from the start of a full index until its graph is in place.
inline constexpr std::string_view kFullIndexPendingKey = "full_index_pending";

// Where a full index builds the graph that replaces the live one: `index.db.building` beside `index.db`.
fs::path building_path(const fs::path& live_path);
// Removes a database file with its journal, write-ahead log and shared memory; errors are ignored.
void remove_database_files(const fs::path& path);

struct SwapStats {
  int64_t nodes = 0;
  int64_t write_ms = 0;  // how long the write transaction held the live database's write lock
};

// Replaces the graph tables of `live` (nodes, edges, folder imports, file cache, stale marks, the derived
// tables, the full-text index, and the `meta` stamps of the commit and time it was built at) with those
// of the closed database at `built`, and clears the live index's pending full-index mark, in one commit.
// Throws `Error` and leaves `live` as it was when anything fails.
SwapStats replace_graph(const GraphDb& live, const fs::path& built);

// Renames a damaged database, with its write-ahead log, to `<path>.corrupt-<stamp>` beside it, and removes
// its shared memory, so that a new index can be made at `path`; nothing of it is deleted. The new path.
// Throws `Error` when the file cannot be renamed.
fs::path move_damaged_aside(const fs::path& path, std::string_view stamp);

// Fills the language-server edges of a graph being built from those of the index at `from`, so that the
// call edges they give are resolved into it as into the live one. Throws `Error`.
void copy_language_server_edges(const GraphDb& into, const fs::path& from);

// Copies the rows of the memory tables that can still be read from the damaged database at `damaged` into
// `into`, table by table and row by row, reading past damaged pages and from a file cut short; one commit.
// The count of rows carried, 0 when nothing of `damaged` opens. Throws `Error` only when `into` cannot be
// written.
int64_t carry_memory_rows(const GraphDb& into, const fs::path& damaged);

}  // namespace zarn::db
