#include <gtest/gtest.h>

#include "db/graph_db/bookkeeping.hpp"
#include "indexer/full_index.hpp"
#include "indexer/incremental_sync.hpp"
#include "indexer/sync_file.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;

std::vector<std::string> indexed(const db::GraphDb& db) {
  std::vector<std::string> out;
  db::Statement rows = db.connection()->prepare("SELECT file_path FROM file_cache ORDER BY file_path");
  while (rows.step()) out.push_back(rows.text(0));
  return out;
}

// A folder moved away as a whole is reported by its own path: its indexed files go with it, and a sibling
// that only shares the start of its name stays.
TEST(VanishedFolders, SyncingAGoneFolderPrunesTheFilesBelowIt) {
  TempDir dir;
  for (std::string_view file : {"d/a.py", "d/sub/b.py", "d-x/c.py", "d.py", "e/f.py"})
    dir.write(file, "x = 1\n");
  IncrementalIndexer indexer(
      dir.path(), std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / ".zarn" / "index.db")));
  run_full_index(indexer);
  ASSERT_EQ(indexed(indexer.db()),
            (std::vector<std::string>{"d-x/c.py", "d.py", "d/a.py", "d/sub/b.py", "e/f.py"}));

  fs::rename(dir.path() / "d", dir.path() / "moved");
  const std::vector<fs::path> paths{dir.path() / "d"};
  incremental_sync(indexer, paths);
  EXPECT_EQ(indexed(indexer.db()), (std::vector<std::string>{"d-x/c.py", "d.py", "e/f.py"}));

  fs::remove_all(dir.path() / "e");
  sync_files_locked(indexer, dir.path() / "e", std::nullopt);
  EXPECT_EQ(indexed(indexer.db()), (std::vector<std::string>{"d-x/c.py", "d.py"}));
}

}  // namespace
}  // namespace zarn::indexer::incremental
