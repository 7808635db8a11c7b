#include "daemon/open_index.hpp"

#include <gtest/gtest.h>

#include <new>

#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/sqlite/db_error.hpp"
#include "support/sandbox.hpp"

namespace zarn::daemon {
namespace {

using testing::TempDir;

TEST(PrimaryIndexOpen, OnlyFailuresOfTheFileItselfAllowDeletingIt) {
  const std::pair<std::string, bool> cases[] = {
      {"database disk image is malformed", false},
      {"file is not a database", false},
      {"no such table: nodes", false},
      {"database is locked", true},
      {"disk I/O error", true},
      {"database or disk is full", true},
      {"unable to open database file", true},
      {"attempt to write a readonly database", true},
      {"Permission denied", true},
      {"out of memory", true},
      {"Cannot acquire index lock at /r/.zarn/index.lock", true},
  };
  for (const auto& [text, spares] : cases) {
    EXPECT_EQ(failure_spares_index(Error(text).context("Cannot open DB at /r/.zarn/index.db")), spares)
        << text;
  }
  EXPECT_TRUE(failure_spares_index(std::bad_alloc()));
  EXPECT_TRUE(is_database_locked(db::DbError(5, "database is locked")));
  EXPECT_FALSE(is_database_locked(Error("disk I/O error")));
}

TEST(PrimaryIndexOpen, ADamagedFileIsRecreatedWithoutItsManifest) {
  TempDir root;
  const fs::path db_path = root.write(".zarn/index.db", std::string(4096, 'Z'));
  root.write(".zarn/index.db-wal", "junk");
  root.write(".zarn/manifest.json", "{}");
  std::shared_ptr<db::GraphDb> db = open_primary_index(root.path(), db_path, false);
  EXPECT_FALSE(db->query_stemming());
  EXPECT_FALSE(fs::exists(root.path() / ".zarn/manifest.json"));
  EXPECT_EQ(db->connection()->prepare("SELECT COUNT(*) FROM nodes").scalar_integer(), 0);
}

TEST(PrimaryIndexOpen, AGoodFileIsKept) {
  TempDir root;
  const fs::path db_path = root.path() / ".zarn/index.db";
  {
    db::GraphDb db = db::GraphDb::connect(db_path);
    db.connection()->prepare("INSERT INTO meta (key, value) VALUES ('kept', 'yes')").run();
  }
  root.write(".zarn/manifest.json", "{}");
  std::shared_ptr<db::GraphDb> db = open_primary_index(root.path(), db_path, true);
  EXPECT_TRUE(db->query_stemming());
  EXPECT_EQ(db->connection()->prepare("SELECT value FROM meta WHERE key = 'kept'").scalar_text(), "yes");
  EXPECT_TRUE(fs::exists(root.path() / ".zarn/manifest.json"));
}

}  // namespace
}  // namespace zarn::daemon
