#pragma once
// A failure that SQLite itself reported, with its extended result code, so that callers can tell a damaged
// file from a busy one. Failures of our own around SQLite (a pool that timed out or was closed) are plain
// `Error`s. Plain value: any thread.

#include <cstdint>
#include <string>

#include "base/error.hpp"

struct sqlite3;

namespace zarn::db {

class DbError : public Error {
public:
  DbError(int code, std::string message) : Error(std::move(message)), code_(code) {}

  // The extended result code, such as 267 (SQLITE_CORRUPT_VTAB); its low eight bits are the primary code.
  int code() const { return code_; }
  int primary_code() const { return code_ & 0xff; }

private:
  int code_;
};

// The connection's last failure. An I/O failure also names the system's reason ("disk I/O error: No space
// left on device"), which SQLite's own text leaves out. A damaged file (SQLITE_CORRUPT, SQLITE_NOTADB) is
// also counted in `damage_reports`.
DbError last_error(sqlite3* db);

// How many failures in this process so far said that a database file is damaged or no database, whichever
// file and query it was. Grows only; a watcher compares it with the count it last saw. Any thread.
uint64_t damage_reports();

}  // namespace zarn::db
