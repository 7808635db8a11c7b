#include "db/sqlite/statement.hpp"

#include <sqlite3.h>

#include <atomic>

#include "db/sqlite/db_error.hpp"

namespace zarn::db {
namespace {

std::atomic<StatementObserver> g_observer{nullptr};

const char* storage_class_name(int type) {
  switch (type) {
    case SQLITE_INTEGER:
      return "INTEGER";
    case SQLITE_FLOAT:
      return "REAL";
    case SQLITE_TEXT:
      return "TEXT";
    case SQLITE_BLOB:
      return "BLOB";
    default:
      return "NULL";
  }
}

}  // namespace

Statement::Statement(Statement&& other) noexcept : stmt_(other.stmt_), in_use_(other.in_use_) {
  other.stmt_ = nullptr;
  other.in_use_ = nullptr;
}

Statement::~Statement() {
  if (!stmt_) return;
  if (in_use_) {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
    *in_use_ = false;
  } else {
    sqlite3_finalize(stmt_);
  }
}

void Statement::fail() const {
  sqlite3* db = sqlite3_db_handle(stmt_);
  DbError error = last_error(db);
  sqlite3_reset(stmt_);
  throw error;
}

void Statement::check_bind(int rc) const {
  if (rc != SQLITE_OK) fail();
}

Statement& Statement::bind(int index, std::string_view text) {
  // A null pointer would bind NULL, so empty text points at a literal.
  const char* data = text.empty() ? "" : text.data();
  check_bind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_TRANSIENT, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind_unowned(int index, std::string_view text) {
  const char* data = text.empty() ? "" : text.data();
  check_bind(sqlite3_bind_text64(stmt_, index, data, text.size(), SQLITE_STATIC, SQLITE_UTF8));
  return *this;
}

Statement& Statement::bind(int index, int64_t value) {
  check_bind(sqlite3_bind_int64(stmt_, index, value));
  return *this;
}

Statement& Statement::bind_column(int index, const Statement& from, int column) {
  check_bind(sqlite3_bind_value(stmt_, index, sqlite3_column_value(from.stmt_, column)));
  return *this;
}

Statement& Statement::bind(int index, double value) {
  check_bind(sqlite3_bind_double(stmt_, index, value));
  return *this;
}

Statement& Statement::bind(int index, std::nullopt_t) {
  check_bind(sqlite3_bind_null(stmt_, index));
  return *this;
}

Statement& Statement::bind(int index, std::span<const std::byte> blob) {
  check_bind(blob.empty() ? sqlite3_bind_zeroblob(stmt_, index, 0)
                          : sqlite3_bind_blob64(stmt_, index, blob.data(), blob.size(), SQLITE_TRANSIENT));
  return *this;
}

void observe_statements(StatementObserver observer) {
  g_observer.store(observer);
}

bool Statement::step() {
  if (auto observer = g_observer.load(std::memory_order_relaxed); observer && !sqlite3_stmt_busy(stmt_)) {
    observer(sqlite3_sql(stmt_));
  }
  int rc = sqlite3_step(stmt_);
  if (rc == SQLITE_ROW) return true;
  if (rc == SQLITE_DONE) return false;
  fail();
}

int64_t Statement::run() {
  while (step()) {
  }
  sqlite3_reset(stmt_);
  return sqlite3_changes64(sqlite3_db_handle(stmt_));
}

void Statement::reset() {
  sqlite3_reset(stmt_);
}

int Statement::column_count() const {
  return sqlite3_column_count(stmt_);
}

std::string_view Statement::column_name(int column) const {
  return sqlite3_column_name(stmt_, column);
}

int Statement::column_index(std::string_view name) const {
  for (int i = 0, n = column_count(); i < n; ++i) {
    if (column_name(i) == name) return i;
  }
  throw Error::format("no column named {} in: {}", name, sqlite3_sql(stmt_));
}

bool Statement::is_null(int column) const {
  return sqlite3_column_type(stmt_, column) == SQLITE_NULL;
}

void Statement::expect_type(int column, int type, const char* wanted) const {
  int actual = sqlite3_column_type(stmt_, column);
  if (actual != type && actual != SQLITE_NULL) {
    throw Error::format("column {} holds {}, not {}", column_name(column), storage_class_name(actual),
                        wanted);
  }
}

int64_t Statement::integer(int column) const {
  expect_type(column, SQLITE_INTEGER, "INTEGER");
  return sqlite3_column_int64(stmt_, column);
}

double Statement::real(int column) const {
  if (sqlite3_column_type(stmt_, column) != SQLITE_INTEGER) expect_type(column, SQLITE_FLOAT, "REAL");
  return sqlite3_column_double(stmt_, column);
}

std::string_view Statement::text_view(int column) const {
  expect_type(column, SQLITE_TEXT, "TEXT");
  const auto* data = sqlite3_column_text(stmt_, column);
  if (!data) return {};
  return {reinterpret_cast<const char*>(data), static_cast<size_t>(sqlite3_column_bytes(stmt_, column))};
}

std::string Statement::text(int column) const {
  return std::string(text_view(column));
}

std::optional<int64_t> Statement::optional_integer(int column) const {
  if (is_null(column)) return std::nullopt;
  return integer(column);
}

std::optional<std::string> Statement::optional_text(int column) const {
  if (is_null(column)) return std::nullopt;
  return text(column);
}

std::optional<int64_t> Statement::scalar_integer() {
  if (!step()) return std::nullopt;
  return integer(0);
}

std::optional<std::string> Statement::scalar_text() {
  if (!step()) return std::nullopt;
  return text(0);
}

}  // namespace zarn::db
