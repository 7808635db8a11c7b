#pragma once
// An index in a temporary folder with helpers that lay out agent memory's rows by hand.

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"
#include "support/sandbox.hpp"

namespace zarn::memory::testing {

// Observation rows; a missing embedding is stored as NULL.
struct ObservationRow {
  std::string session = "s1";
  std::string type = "insight";
  std::string content;
  int64_t created_at = 0;
  bool stale = false;
  std::optional<std::string> embedding;
  std::optional<std::string> source;
  std::optional<std::string> category;
  double confidence = 1.0;
  std::optional<std::string> file_paths;
};

class MemoryRowsTest : public ::testing::Test {
protected:
  zarn::testing::TempDir dir;
  db::GraphDb db = db::GraphDb::open(dir.path() / ".zarn" / "index.db");

  void exec(std::string_view sql) const { db.connection()->execute(sql); }
  int64_t count(std::string_view sql) const {
    return db.connection()->prepare(sql).scalar_integer().value_or(-1);
  }
  std::string text(std::string_view sql) const {
    return db.connection()->prepare(sql).scalar_text().value_or("<none>");
  }
  void session(std::string_view id, int64_t last_active_at = 0) const;
  // Adds the row (and its session); returns its id.
  int64_t observe(const ObservationRow& row) const;
  void link(int64_t observation, std::string_view node, std::string_view alias = "primary") const;
};

}  // namespace zarn::memory::testing
