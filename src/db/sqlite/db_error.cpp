#include "db/sqlite/db_error.hpp"

#include <sqlite3.h>

#include <atomic>
#include <cstring>

namespace zarn::db {
namespace {

std::atomic<uint64_t> g_damage_reports{0};

}  // namespace

DbError last_error(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  const int primary = code & 0xff;
  if (const int system = sqlite3_system_errno(db);
      system != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL)) {
    message += ": ";
    message += std::strerror(system);
  }
  if (primary == SQLITE_CORRUPT || primary == SQLITE_NOTADB) g_damage_reports.fetch_add(1);
  return DbError(code, std::move(message));
}

uint64_t damage_reports() {
  return g_damage_reports.load();
}

}  // namespace zarn::db
