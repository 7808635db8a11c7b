#pragma once
// The handle of one repository's index database: its connection pool, the cached index statistics and the
// query-stemming flag. Every operation of the index takes one. Share it by reference or `shared_ptr`; any
// thread may use it, and SQLite's WAL journaling and busy timeouts arbitrate between writers, also across
// processes.
//
// SQL of a caller's own runs on `connection()` for reads and in a `Transaction` for writes; the writers of
// this layer join such a transaction when the calling thread has one open.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>

#include "db/sqlite/pool.hpp"
#include "db/sqlite/transaction.hpp"

namespace zarn::db {

namespace fs = std::filesystem;

// The counts that the handle caches, each of stored rows.
struct IndexStats {
  int64_t file_count = 0;
  int64_t node_count = 0;
  int64_t edge_count = 0;
  // A folder import is one row that reads as an IMPORTS edge to each exported node of its folder; it is
  // counted here, never among the edges.
  int64_t folder_import_count = 0;
  int64_t exported_count = 0;
  int64_t stale_count = 0;  // distinct node ids in stale_refs
  int64_t last_indexed_at = 0;

  bool operator==(const IndexStats&) const = default;
};

class GraphDb {
public:
  // Creates the folder and the file when missing, then brings the schema up to date. Throws `Error`.
  static GraphDb connect(const fs::path& path);
  // `connect` for a scratch file (`ConnectionOptions::scratch`): one that this process fills alone and
  // throws away unless it finishes. Throws `Error`.
  static GraphDb connect_scratch(const fs::path& path);
  // `connect`, then the upkeep of a normal open: stale skeletons cleared, missing search texts filled.
  // The upkeep logs its failures and never fails the open.
  static GraphDb open(const fs::path& path);
  // `open`, else, where the file's folder cannot be written (a read-only `.zarn` or file system), a read-only
  // open, so that reads go on and every write fails with SQLite's read-only error. Throws `Error`.
  static GraphDb open_for_reading(const fs::path& path);
  // One read-only connection; creates nothing and leaves the schema alone. Throws `Error`.
  static GraphDb open_read_only(const fs::path& path);

  GraphDb(GraphDb&&) noexcept;
  GraphDb& operator=(GraphDb&&) noexcept;
  ~GraphDb();

  Pool& pool() const;
  Lease connection() const { return pool().acquire(); }
  const fs::path& path() const;
  bool read_only() const;

  bool query_stemming() const;
  void set_query_stemming(bool on);

  // Forgets the cached statistics, after the calling thread's open transaction commits when it has one.
  void clear_stats_cache() const;
  // The cached statistics when they are younger than `freshness`.
  std::optional<IndexStats> cached_stats(std::chrono::steady_clock::duration freshness) const;
  void store_stats(const IndexStats& stats) const;

  // Waits for the connections in use to come back and closes them all; later operations fail. Call it
  // before deleting the files: unlinking an open database succeeds here and loses what is written after.
  void close();

private:
  struct State;
  explicit GraphDb(std::unique_ptr<State> state);
  static GraphDb wrap(const fs::path& path, bool read_only, std::unique_ptr<Pool> pool);
  std::unique_ptr<State> state_;
};

}  // namespace zarn::db
