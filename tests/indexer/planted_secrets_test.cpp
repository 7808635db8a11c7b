// A repository with a secret of every kind planted in five languages: after a full index, no table of the
// index and no byte of its files holds one in the clear, and the code around them is still code.

#include "support/planted_secrets.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "db/graph_db/nodes.hpp"
#include "db/sqlite/connection.hpp"
#include "indexer/full_index.hpp"
#include "platform/fs.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using ::testing::IsEmpty;

std::vector<std::string> column_of(db::Connection& connection, const std::string& sql) {
  std::vector<std::string> out;
  db::Statement rows = connection.prepare(sql);
  while (rows.step()) out.push_back(rows.text(0));
  return out;
}

// Every value of every table as text, and every term of the full-text index, which keeps its own copy.
std::string all_text(const db::GraphDb& db) {
  auto lease = db.connection();
  std::string all;
  for (const std::string& table :
       column_of(*lease, "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name")) {
    for (const std::string& column :
         column_of(*lease, "SELECT name FROM pragma_table_info('" + table + "')")) {
      for (const std::string& value : column_of(
               *lease, "SELECT COALESCE(CAST(\"" + column + "\" AS TEXT), '') FROM \"" + table + "\"")) {
        all += value + '\n';
      }
    }
  }
  lease->execute("CREATE VIRTUAL TABLE temp.terms USING fts5vocab(main, nodes_fts, row)");
  for (const std::string& term : column_of(*lease, "SELECT term FROM temp.terms")) all += term + '\n';
  return all;
}

TEST(PlantedSecrets, NoneIsStoredInTheClear) {
  testing::TempDir dir;
  testing::plant_secrets(dir.path());
  {
    IncrementalIndexer indexer(
        dir.path(), std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / ".zarn" / "index.db")));
    run_full_index(indexer);
    EXPECT_THAT(testing::secrets_in(all_text(indexer.db())), IsEmpty());

    // The Rust body still ends where the file's function does, its key block's lines kept.
    const std::vector<db::Node> rust = db::get_nodes_by_file(indexer.db(), "src/lib.rs");
    ASSERT_EQ(rust.size(), 1u);
    EXPECT_EQ(std::count(rust[0].raw_body->begin(), rust[0].raw_body->end(), '\n'),
              rust[0].end_line - rust[0].start_line);
    EXPECT_EQ(rust[0].docstring, "Loads the key. password: hun***XY");
  }
  for (const auto& entry : fs::directory_iterator(dir.path() / ".zarn")) {
    if (!entry.is_regular_file()) continue;
    EXPECT_THAT(testing::secrets_in(platform::read_file(entry.path()).value_or("")), IsEmpty())
        << entry.path().filename();
  }
}

}  // namespace
}  // namespace zarn::indexer::incremental
