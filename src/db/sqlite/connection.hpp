#pragma once
// One SQLite connection with the settings every connection to an index needs, and a cache of its prepared
// statements. A connection is used by one thread at a time: the pool hands it out through a `Lease`.

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>

#include "db/sqlite/statement.hpp"

struct sqlite3;

namespace zarn::db {

struct ConnectionOptions {
  std::filesystem::path path;
  bool read_only = false;
  bool create = true;  // ignored when read-only
  // Refuse the file when it, its journal, WAL or shared-memory file, or the folder holding them is itself a
  // link: a link planted in a cloned repository would otherwise have SQLite write wherever it points. Links
  // among the folders above that one are the user's own business.
  bool refuse_links = false;
  // For reading what is left of a damaged file: the page count its header gives is not trusted, so a file
  // cut short still opens and its pages that remain can be read. Only with `read_only`.
  bool salvage = false;
  // For a file that one process fills alone and throws away unless it finishes, such as a graph built
  // beside the live index: its journal stays in memory and nothing is synced, since after a crash nothing
  // reads it again. A rollback journal, not WAL: no log written twice and no checkpoints. Not for a file
  // that anything must find intact after a crash.
  bool scratch = false;
  std::chrono::milliseconds busy_timeout{10'000};
};

// Turns off SQLite's memory statistics, whose one process-wide lock around every allocation serialised the
// daemon's concurrent answers; each connection's page cache bounds its memory instead. Takes effect only
// before SQLite is first used, so the process's entry calls it first.
void skip_memory_statistics();

class Connection {
public:
  // Opens the file and sets WAL journaling, foreign keys and recursive triggers (so that the rows that
  // "INSERT OR REPLACE" removes fire their delete triggers), and synchronous=NORMAL when writable (a
  // scratch file: a journal in memory and synchronous=OFF), and adds the `repeat_bm25` ranking. A file that
  // is no database fails here, at the first pragma. Throws `DbError`.
  explicit Connection(const ConnectionOptions& options);
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  // Runs a script of statements that take no parameters, ignoring their rows.
  void execute(std::string_view sql);
  // A statement from this connection's cache, prepared on first use. Use it for fixed texts.
  Statement prepare(std::string_view sql);
  // A statement of its own, finalized after use: for texts built at run time.
  Statement prepare_once(std::string_view sql);

  int64_t changes() const;
  int64_t last_insert_rowid() const;
  bool in_transaction() const;
  // Gives back the page cache and other memory this connection holds but does not need now.
  void release_memory();

private:
  struct CachedStatement;
  void enter_wal_mode(std::chrono::milliseconds busy_timeout);

  // Opens `name` (a path, or a URI when `flags` says so) and applies the settings; throws `DbError`.
  void open(const std::string& name, int flags, const ConnectionOptions& options);

  sqlite3* handle_ = nullptr;
  std::unordered_map<std::string, std::unique_ptr<CachedStatement>> cache_;
};

}  // namespace zarn::db
