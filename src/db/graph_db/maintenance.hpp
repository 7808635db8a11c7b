#pragma once
// Upkeep of an open index: the full-text table, the write-ahead log, the planner's statistics, the health
// probe, the retry of steps that race a schema being created, and emptying the code graph. Any thread.

#include <chrono>
#include <string_view>
#include <thread>
#include <type_traits>

#include "base/log.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/db_error.hpp"

namespace zarn::db {

enum class DbHealth { Healthy, Corrupt, Unavailable };

// Drops, creates and refills `nodes_fts` in one transaction, and puts back its triggers when
// `suspend_fts` took them: node writes never meet a missing table.
void rebuild_fts(const GraphDb& db);
// Empties `nodes_fts` and drops the triggers that keep it in step with `nodes`, for a bulk rewrite of the
// nodes that `rebuild_fts` follows, so that the table is filled once. Until then full-text search finds
// nothing; the next connect puts the triggers back too.
void suspend_fts(const GraphDb& db);
// Drops the indexes of `nodes` and `edges` that no step of a full index reads, so that storing every file
// does not keep them up to date row by row; `restore_bulk_indexes` builds them once afterwards, from
// sorted keys. Queries stay correct meanwhile, only slower; the next connect builds them too.
void suspend_bulk_indexes(const GraphDb& db);
void restore_bulk_indexes(const GraphDb& db);
// Copies the write-ahead log into the file and empties it.
void checkpoint_truncate(const GraphDb& db);
// "PRAGMA optimize", then "ANALYZE".
void optimize(const GraphDb& db);

// How far the probe reads. `Rows` reads the first and last row of `nodes`, `edges` and `file_cache`,
// bypassing every index: microseconds, and it finds a file that is gone, cut short or no database, and
// damage at either end of the tables. `Pages` also checks every page of those tables and their indexes
// ("PRAGMA quick_check"), which reads the whole file, a fraction of a second for a large index: it finds
// damage anywhere. The three tables are checked at once, each on a reader of its own.
enum class ProbeDepth { Rows, Pages };

// Reads the index on a fresh connection that never creates the file. Corrupt when SQLite says the file is
// damaged or no database, or the check finds a damaged page: that verdict makes the caller move the index
// aside and rebuild it. Never throws.
DbHealth probe_health(const GraphDb& db, ProbeDepth depth);
// The cheap probe, for answers that report the index's health.
bool is_healthy(const GraphDb& db);
// The verdict for a failure: `Corrupt` for SQLITE_CORRUPT (any extended form) and SQLITE_NOTADB.
DbHealth health_from_error(const std::exception& error);

// Empties edges, nodes and file_cache in one transaction; every other table keeps its rows.
void clear_all(const GraphDb& db);

void log_schema_retry_success(std::string_view label, int attempt);

// Runs `step` up to three times while it fails with "no such table:" (another process is creating the
// schema), waiting 20 ms times the attempt between tries; any other error, or the third, is thrown.
template <typename Step>
std::invoke_result_t<Step&> with_schema_retry(std::string_view label, Step&& step) {
  constexpr int kAttempts = 3;
  constexpr auto kPause = std::chrono::milliseconds(20);
  for (int attempt = 1;; ++attempt) {
    try {
      if constexpr (std::is_void_v<std::invoke_result_t<Step&>>) {
        step();
        if (attempt > 1) log_schema_retry_success(label, attempt);
        return;
      } else {
        auto result = step();
        if (attempt > 1) log_schema_retry_success(label, attempt);
        return result;
      }
    } catch (const DbError& e) {
      if (attempt == kAttempts || !e.message().starts_with("no such table:")) throw;
    }
    std::this_thread::sleep_for(kPause * attempt);
  }
}

}  // namespace zarn::db
