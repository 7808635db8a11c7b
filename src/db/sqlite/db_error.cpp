#include "db/sqlite/db_error.hpp"

#include <sqlite3.h>

#include <cstring>

namespace zarn::db {

DbError last_error(sqlite3* db) {
  const int code = sqlite3_extended_errcode(db);
  std::string message = sqlite3_errmsg(db);
  const int primary = code & 0xff;
  if (const int system = sqlite3_system_errno(db);
      system != 0 && (primary == SQLITE_IOERR || primary == SQLITE_FULL)) {
    message += ": ";
    message += std::strerror(system);
  }
  return DbError(code, std::move(message));
}

}  // namespace zarn::db
