// Syncing after random edits, renames, deletions, new files and name clashes, one file at a time or as a
// batch, ends with the files, nodes and edges that a fresh full index of the same tree gives, before any
// derived-data refresh; the refresh then adds nothing.

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "indexer/batch_sync.hpp"
#include "indexer/derived_passes.hpp"
#include "indexer/full_index.hpp"
#include "indexer/sync_file.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::TempDir;
using List = std::vector<std::string>;

IncrementalIndexer indexer_of(const fs::path& root) {
  return IncrementalIndexer(root, std::make_shared<db::GraphDb>(db::GraphDb::open(root / ".zarn/index.db")));
}

// Module `n`, with one to four functions and classes that call across modules: into a module that may not
// exist yet, and by names that several modules define at times (`shared`, `helper_0` to `helper_2`), so
// that a call's candidates change as modules come and go. Its first function keeps its name, so that
// imports of it stay good.
std::string module_text(std::mt19937& random, int n) {
  const unsigned other = random() % 30;
  std::string text = fmt::format("from pkg.m{0} import f{0}_0\n\n", other);
  if (random() % 3 == 0) text += "def shared(x):\n    return x\n\n";
  for (unsigned i = 0; i < 1 + random() % 4; ++i) {
    text += fmt::format(
        "def f{0}_{1}(x):\n    return f{2}_0(x) + shared(x) + helper_{3}(x) + {4}\n\n"
        "class C{0}_{1}:\n    def m(self):\n        return helper_{3}(self)\n\n",
        n, i, other, random() % 3, random() % 100);
  }
  if (random() % 2 == 0) text += fmt::format("def helper_{}(x):\n    return x\n", random() % 3);
  return text;
}

// The module number a path was made with: "pkg/sub1/m7.py" is 7, wherever it moved.
int number_of(const std::string& path) {
  const size_t at = path.rfind("/m") + 2;
  return std::stoi(path.substr(at, path.size() - 3 - at));
}

TEST(SyncAfterRandomChanges, EndsWithTheFilesNodesAndEdgesOfAFreshIndex) {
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
  const testing::IndexContent expected = testing::read_index(fresh_indexer.db());
  EXPECT_EQ(testing::drift(testing::read_index(indexer.db()), expected), List{});
  run_derived_passes(indexer.db(), indexer.root());
  EXPECT_EQ(testing::drift(testing::read_index(indexer.db()), expected), List{});
}

}  // namespace
}  // namespace zarn::indexer::incremental
