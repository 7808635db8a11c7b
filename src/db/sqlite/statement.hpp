#pragma once
// One prepared statement in use: bind its parameters, step through its rows, read the current row. A
// statement taken from a connection's cache goes back to it, reset, when this object goes. Used only on the
// thread that holds the connection it came from.

#include <concepts>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

#include "base/error.hpp"

struct sqlite3_stmt;

namespace zarn::db {

// Sees the text of every statement as it starts to run; for tests that check query plans. Any thread.
using StatementObserver = void (*)(std::string_view sql);
void observe_statements(StatementObserver observer);

class Statement {
public:
  Statement(Statement&& other) noexcept;
  Statement& operator=(Statement&&) = delete;
  ~Statement();

  // Parameters count from 1, as "?NNN" does. Empty text binds as empty text, never as NULL; a float binds
  // widened to a double, so the stored REAL equals it exactly.
  Statement& bind(int index, std::string_view text);
  Statement& bind(int index, const char* text) { return bind(index, std::string_view(text)); }
  Statement& bind(int index, const std::string& text) { return bind(index, std::string_view(text)); }
  // The same without a copy, for large rows bound from records that outlive the statement: `text` must
  // stay as it is until this statement is destroyed or the parameter is bound again.
  Statement& bind_unowned(int index, std::string_view text);
  Statement& bind(int index, int64_t value);
  template <std::integral T>
  Statement& bind(int index, T value) {
    return bind(index, static_cast<int64_t>(value));
  }
  Statement& bind(int index, double value);
  Statement& bind(int index, float value) { return bind(index, static_cast<double>(value)); }
  Statement& bind(int index, std::nullopt_t);
  // A blob; empty binds as an empty blob, never as NULL.
  Statement& bind(int index, std::span<const std::byte> blob);
  // The value in `column` of the row `from` stands on, whatever its type; `from` may belong to another
  // connection.
  Statement& bind_column(int index, const Statement& from, int column);
  template <typename T>
  Statement& bind(int index, const std::optional<T>& value) {
    return value ? bind(index, *value) : bind(index, std::nullopt);
  }
  // Binds the arguments to parameters 1, 2, ... in order.
  template <typename... Args>
  Statement& bind_all(const Args&... args) & {
    int index = 0;
    (bind(++index, args), ...);
    return *this;
  }
  template <typename... Args>
  Statement&& bind_all(const Args&... args) && {
    return std::move(bind_all(args...));
  }

  // True when a row is ready to read; false once the statement has finished.
  bool step();
  // Steps to the end, resets for the next binding and returns the number of rows the statement changed.
  int64_t run();
  // Ready for new bindings; earlier bindings stay until replaced.
  void reset();

  // The current row. Columns count from 0. A value of another storage class than the one asked for is an
  // `Error` (the index never stores one); NULL reads as 0 or the empty text unless the reader is optional.
  int column_count() const;
  std::string_view column_name(int column) const;
  int column_index(std::string_view name) const;  // an `Error` when no column has the name
  bool is_null(int column) const;
  int64_t integer(int column) const;
  double real(int column) const;  // INTEGER values are widened
  std::string text(int column) const;
  std::string_view text_view(int column) const;  // valid until the next step
  std::optional<int64_t> optional_integer(int column) const;
  std::optional<std::string> optional_text(int column) const;

  // The first column of the first row, or nothing when there is no row.
  std::optional<int64_t> scalar_integer();
  std::optional<std::string> scalar_text();

private:
  friend class Connection;
  Statement(sqlite3_stmt* stmt, bool* in_use) : stmt_(stmt), in_use_(in_use) {}
  [[noreturn]] void fail() const;
  void check_bind(int rc) const;
  void expect_type(int column, int type, const char* wanted) const;

  sqlite3_stmt* stmt_;
  bool* in_use_;  // the cache slot's flag, or null for a statement of its own that is finalized here
};

}  // namespace zarn::db
