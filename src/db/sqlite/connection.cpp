#include "db/sqlite/connection.hpp"

#include <fmt/core.h>
#include <sqlite3.h>

#include <string>
#include <thread>

#include "db/sqlite/db_error.hpp"
#include "db/sqlite/repeat_bm25.hpp"
#include "platform/fs.hpp"

namespace zarn::db {
namespace {

// Statements built at run time (placeholder lists) are not cached; this bounds the cache all the same.
constexpr size_t kMaxCachedStatements = 256;

[[noreturn]] void fail(sqlite3* db) {
  throw last_error(db);
}

void refuse_links(const std::filesystem::path& path) {
  if (const std::filesystem::path folder = path.parent_path(); !folder.empty()) {
    std::optional<platform::FileInfo> info = platform::file_info(folder, platform::Links::no_follow);
    if (info && info->type == platform::FileType::symlink) {
      throw Error::format(
          "refusing {}: the folder holding the database is a link, and writes through it would "
          "land outside; remove it",
          folder.native());
    }
  }
  for (std::string_view suffix : {"", "-wal", "-shm", "-journal"}) {
    const std::filesystem::path file(path.native() + std::string(suffix));
    std::optional<platform::FileInfo> info = platform::file_info(file, platform::Links::no_follow);
    if (info && info->type == platform::FileType::symlink) {
      throw Error::format("refusing {}: it is a link, and writes through it would land outside; remove it",
                          file.native());
    }
  }
}

// A WAL database read in a folder that cannot be written (a read-only file system, a folder without write
// permission) cannot have its shared-memory file made beside it. Nothing can change the file while the
// folder stays so, and SQLite then reads it as immutable.
bool reads_as_immutable(const ConnectionOptions& options, const DbError& error) {
  const std::filesystem::path folder =
      options.path.has_parent_path() ? options.path.parent_path() : std::filesystem::path(".");
  return options.read_only && error.primary_code() == SQLITE_CANTOPEN && platform::may_read(options.path) &&
         !platform::may_write_in(folder);
}

// "file:" and the path with every byte but the unreserved ones and "/" escaped, then "?immutable=1".
std::string immutable_uri(const std::filesystem::path& path) {
  const std::string absolute = std::filesystem::absolute(path).native();
  std::string uri = "file:";
  for (unsigned char c : absolute) {
    const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                       c == '/' || c == '-' || c == '_' || c == '.' || c == '~';
    uri += plain ? std::string(1, static_cast<char>(c)) : fmt::format("%{:02X}", c);
  }
  return uri + "?immutable=1";
}

constexpr std::chrono::milliseconds kWalRetryPause{10};

}  // namespace

// Switching a new file to WAL needs it alone; two connections that open it at once both hold it shared while
// they ask, and SQLite fails one of them at once rather than wait, so the busy handler never runs. That one
// asks again until the other has switched, within the busy timeout.
void Connection::enter_wal_mode(std::chrono::milliseconds busy_timeout) {
  const auto until = std::chrono::steady_clock::now() + busy_timeout;
  while (sqlite3_exec(handle_, "PRAGMA journal_mode=WAL", nullptr, nullptr, nullptr) != SQLITE_OK) {
    if ((sqlite3_errcode(handle_) & 0xff) != SQLITE_BUSY || std::chrono::steady_clock::now() >= until)
      fail(handle_);
    std::this_thread::sleep_for(kWalRetryPause);
  }
}

struct Connection::CachedStatement {
  sqlite3_stmt* stmt = nullptr;
  bool in_use = false;
  ~CachedStatement() { sqlite3_finalize(stmt); }
};

Connection::Connection(const ConnectionOptions& options) {
  int flags = SQLITE_OPEN_NOMUTEX | SQLITE_OPEN_EXRESCODE;
  if (options.refuse_links) refuse_links(options.path);
  flags |= options.read_only ? SQLITE_OPEN_READONLY
                             : SQLITE_OPEN_READWRITE | (options.create ? SQLITE_OPEN_CREATE : 0);
  try {
    open(options.path.native(), flags, options);
  } catch (const DbError& error) {
    if (!reads_as_immutable(options, error)) throw;
    open(immutable_uri(options.path), flags | SQLITE_OPEN_URI, options);
  }
}

void Connection::open(const std::string& name, int flags, const ConnectionOptions& options) {
  int rc = sqlite3_open_v2(name.c_str(), &handle_, flags, nullptr);
  if (rc != SQLITE_OK) {
    DbError error = handle_ ? last_error(handle_) : DbError(rc, sqlite3_errstr(rc));
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    throw error;
  }
  try {
    sqlite3_busy_timeout(handle_, static_cast<int>(options.busy_timeout.count()));
    // SQLite refuses a file shorter than its header says unless the schema is writable; a read-only
    // connection writes nothing all the same.
    if (options.salvage && options.read_only &&
        sqlite3_db_config(handle_, SQLITE_DBCONFIG_WRITABLE_SCHEMA, 1, nullptr) != SQLITE_OK) {
      fail(handle_);
    }
    if (options.scratch && !options.read_only) {
      execute("PRAGMA journal_mode=MEMORY");
      execute("PRAGMA synchronous=OFF");
    } else {
      enter_wal_mode(options.busy_timeout);
      if (!options.read_only) execute("PRAGMA synchronous=NORMAL");
    }
    execute("PRAGMA foreign_keys=ON");
    execute("PRAGMA recursive_triggers=ON");
    // The schema script sets these once, but they belong to a connection: every pooled one gets them.
    execute("PRAGMA cache_size=-32000");
    execute("PRAGMA mmap_size=0");  // no mapping that a file truncated under us turns into SIGBUS
    execute("PRAGMA temp_store=MEMORY");
    if (register_repeat_bm25(handle_) != SQLITE_OK) fail(handle_);
  } catch (...) {
    sqlite3_close_v2(handle_);
    handle_ = nullptr;
    throw;
  }
}

void skip_memory_statistics() {
  sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0);
}

void Connection::release_memory() {
  sqlite3_db_release_memory(handle_);
}

Connection::~Connection() {
  cache_.clear();
  sqlite3_close_v2(handle_);
}

void Connection::execute(std::string_view sql) {
  std::string text(sql);
  if (sqlite3_exec(handle_, text.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) fail(handle_);
}

Statement Connection::prepare(std::string_view sql) {
  auto found = cache_.find(std::string(sql));
  if (found == cache_.end()) {
    if (cache_.size() >= kMaxCachedStatements) return prepare_once(sql);
    auto entry = std::make_unique<CachedStatement>();
    if (sqlite3_prepare_v3(handle_, sql.data(), static_cast<int>(sql.size()), SQLITE_PREPARE_PERSISTENT,
                           &entry->stmt, nullptr) != SQLITE_OK) {
      fail(handle_);
    }
    if (!entry->stmt) throw Error::format("no statement in: {}", sql);
    found = cache_.emplace(std::string(sql), std::move(entry)).first;
  }
  CachedStatement& entry = *found->second;
  // The same text may be in use already, by a caller further up this thread's stack.
  if (entry.in_use) return prepare_once(sql);
  entry.in_use = true;
  return Statement(entry.stmt, &entry.in_use);
}

Statement Connection::prepare_once(std::string_view sql) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(handle_, sql.data(), static_cast<int>(sql.size()), &stmt, nullptr) != SQLITE_OK) {
    fail(handle_);
  }
  if (!stmt) throw Error::format("no statement in: {}", sql);
  return Statement(stmt, nullptr);
}

int64_t Connection::changes() const {
  return sqlite3_changes64(handle_);
}
int64_t Connection::last_insert_rowid() const {
  return sqlite3_last_insert_rowid(handle_);
}
bool Connection::in_transaction() const {
  return sqlite3_get_autocommit(handle_) == 0;
}

}  // namespace zarn::db
