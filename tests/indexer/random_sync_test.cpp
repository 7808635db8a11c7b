// Syncing after random edits, renames, deletions and new files, one file at a time or as a batch, ends with
// the files and nodes that a fresh full index of the same tree gives.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "indexer/batch_sync.hpp"
#include "indexer/full_index.hpp"
#include "indexer/sync_file.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;
using List = std::vector<std::string>;

IncrementalIndexer indexer_of(const fs::path& root) {
  return IncrementalIndexer(root, std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn/index.db")));
}

List rows(const db::GraphDb& db, std::string_view sql) {
  auto lease = db.connection();
  db::Statement statement = lease->prepare(sql);
  List out;
  while (statement.step()) {
    out.push_back(statement.text(0));
  }
  return out;
}

// Every file with its hash, every node with its place and signature, and the imports between files.
List files_and_nodes(const db::GraphDb& db) {
  List all = rows(
      db, "SELECT file_path || ' ' || blake3_hash || ' ' || node_count FROM file_cache ORDER BY file_path");
  for (std::string_view sql :
       {"SELECT file_path || ' ' || fqn || ' ' || type || ' ' || start_line || ' ' || end_line || ' ' ||\n"
        "ifnull(signature, '-') FROM nodes ORDER BY fqn",
        "SELECT s.fqn || ' ' || t.fqn || ' ' || ifnull(e.call_site_line, '-') FROM edge_links e\n"
        "JOIN nodes s ON s.id = e.source_id\n"
        "JOIN nodes t ON t.id = e.target_id WHERE e.type = 'IMPORTS' ORDER BY 1"}) {
    List more = rows(db, sql);
    all.insert(all.end(), more.begin(), more.end());
  }
  return all;
}

// Module `n`, importing a function of another, with one to four functions and classes; what it holds
// changes with each call, but its first function keeps its name, so that imports of it stay good.
std::string module_text(std::mt19937& random, int n) {
  std::string text = fmt::format("from pkg.m{0} import f{0}_0\n\n", random() % 20);
  for (unsigned i = 0; i < 1 + random() % 4; ++i) {
    text += fmt::format(
        "def f{0}_{1}(x):\n    return x + {2}\n\nclass C{0}_{1}:\n    def m(self):\n        pass\n\n", n, i,
        random() % 100);
  }
  return text;
}

// The module number a path was made with: "pkg/sub1/m7.py" is 7, wherever it moved.
int number_of(const std::string& path) {
  const size_t at = path.rfind("/m") + 2;
  return std::stoi(path.substr(at, path.size() - 3 - at));
}

TEST(SyncAfterRandomChanges, EndsWithTheFilesAndNodesOfAFreshIndex) {
  TempDir dir;
  std::mt19937 random(20240611);
  std::vector<std::string> files;
  for (int i = 0; i < 20; ++i) {
    files.push_back(fmt::format("pkg/m{}.py", i));
    dir.write(files.back(), module_text(random, i));
  }
  const IncrementalIndexer indexer = indexer_of(dir.path());
  run_full_index(indexer);

  int next = 20;
  for (int round = 0; round < 8; ++round) {
    std::vector<fs::path> touched;
    for (int change = 0; change < 4; ++change) {
      const size_t pick = random() % files.size();
      // A tree of a few files only grows.
      switch (files.size() > 4 ? random() % 4 : 3) {
        case 0:  // edit
          dir.write(files[pick], module_text(random, number_of(files[pick])));
          touched.push_back(dir.path() / files[pick]);
          break;
        case 1: {  // rename
          const std::string to = fmt::format("pkg/sub{}/m{}.py", random() % 3, next++);
          fs::create_directories((dir.path() / to).parent_path());
          fs::rename(dir.path() / files[pick], dir.path() / to);
          touched.push_back(dir.path() / files[pick]);
          touched.push_back(dir.path() / to);
          files[pick] = to;
          break;
        }
        case 2:  // delete
          fs::remove(dir.path() / files[pick]);
          touched.push_back(dir.path() / files[pick]);
          files.erase(files.begin() + static_cast<ptrdiff_t>(pick));
          break;
        default:  // new
          files.push_back(fmt::format("pkg/m{}.py", next));
          dir.write(files.back(), module_text(random, next++));
          touched.push_back(dir.path() / files.back());
      }
    }
    if (round % 2 == 0) {
      sync_file_batch(indexer, touched);
    } else {
      for (const fs::path& path : touched) sync_single_file(indexer, path, std::nullopt);
    }
  }

  TempDir fresh;
  for (const std::string& file : files) fresh.write(file, dir.read(file));
  const IncrementalIndexer fresh_indexer = indexer_of(fresh.path());
  run_full_index(fresh_indexer);
  EXPECT_EQ(files_and_nodes(indexer.db()), files_and_nodes(fresh_indexer.db()));
}

}  // namespace
}  // namespace zarn::indexer::incremental
