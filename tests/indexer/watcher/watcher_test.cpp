#include "indexer/watcher/watcher.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "support/sandbox.hpp"

namespace zarn::indexer::watcher {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

constexpr auto kPatience = 5s;

// A watcher over a temporary tree, and what it reported.
class WatcherTest : public ::testing::Test {
protected:
  explicit WatcherTest(std::string_view below = "repo") : root(dir.path() / below) {
    fs::create_directories(root / "src");
  }

  void start(WatcherConfig config = {}) {
    config.debounce_single_ms = 20;
    handle = start_watcher(root, std::move(config));
  }

  fs::path write(std::string_view relative, std::string_view content = "x = 1\n") const {
    fs::create_directories((root / relative).parent_path());
    return dir.write(fs::path(root.lexically_relative(dir.path()) / relative).string(), content);
  }

  // Takes events until `path` was reported, or the patience runs out.
  bool reported(const fs::path& path) {
    for (auto until = std::chrono::steady_clock::now() + kPatience;
         std::chrono::steady_clock::now() < until;) {
      if (seen.contains(path)) return true;
      std::optional<WatchEvent> event = handle->events()->pop({}, 100ms);
      if (!event) continue;
      kinds.push_back(event->kind);
      seen.insert(event->paths.begin(), event->paths.end());
    }
    return seen.contains(path);
  }

  // Everything reported within a short quiet spell.
  void drain() {
    while (std::optional<WatchEvent> event = handle->events()->pop({}, 300ms)) {
      seen.insert(event->paths.begin(), event->paths.end());
    }
  }

  bool watched(const fs::path& folder) const {
    const std::vector<fs::path> folders = handle->watched_dirs();
    return std::find(folders.begin(), folders.end(), folder) != folders.end();
  }

  TempDir dir;
  fs::path root;
  std::unique_ptr<WatcherHandle> handle;
  std::set<fs::path> seen;
  std::vector<WatchEvent::Kind> kinds;
};

TEST_F(WatcherTest, ReportsChangedFilesButNotIgnoredOnes) {
  write("src/skip.pyc");
  start();
  const fs::path kept = write("src/a.py");
  write("src/skip.pyc", "again");
  ASSERT_TRUE(reported(kept));
  drain();
  EXPECT_FALSE(seen.contains(root / "src/skip.pyc"));
  EXPECT_EQ(kinds.front(), WatchEvent::Kind::single_file);
}

class WatcherUnderDistTest : public WatcherTest {
protected:
  WatcherUnderDistTest() : WatcherTest("dist/repo") {}
};

TEST_F(WatcherUnderDistTest, ARootBelowAnIgnoredNameStillSeesItsFiles) {
  start();
  EXPECT_TRUE(reported(write("src/a.py")));
}

TEST_F(WatcherTest, FollowsFoldersMadeRemovedMadeAgainAndMoved) {
  start();
  // Made with a file inside before its watch can exist: the sweep brings the file.
  fs::create_directories(root / "d");
  const fs::path first = write("d/a.py");
  ASSERT_TRUE(reported(first));
  ASSERT_TRUE(reported(root / "d"));
  EXPECT_TRUE(watched(root / "d"));

  fs::remove_all(root / "d");
  ASSERT_TRUE(reported(first));
  for (auto until = std::chrono::steady_clock::now() + kPatience;
       watched(root / "d") && std::chrono::steady_clock::now() < until;) {
    drain();
  }
  EXPECT_FALSE(watched(root / "d"));

  seen.clear();
  const fs::path second = write("d/b.py");
  ASSERT_TRUE(reported(second));
  drain();
  EXPECT_TRUE(watched(root / "d"));

  // Moved: the old folder is reported for its indexed files, the new one is watched and swept.
  seen.clear();
  fs::rename(root / "d", root / "e");
  ASSERT_TRUE(reported(root / "d"));
  ASSERT_TRUE(reported(root / "e/b.py"));
  drain();
  EXPECT_FALSE(watched(root / "d"));
  EXPECT_TRUE(watched(root / "e"));
  seen.clear();
  EXPECT_TRUE(reported(write("e/c.py")));
}

TEST_F(WatcherTest, FoldersHandedOverAreWatchedOnceAndNeverSkipListedOnes) {
  start();
  write("node_modules/pkg/i.js");
  write(".github/workflows/ci.py");
  handle->add_new_dir(root / "node_modules" / "pkg");
  handle->add_new_dir(root / ".github");
  ASSERT_TRUE(reported(root / ".github/workflows/ci.py"));
  drain();
  EXPECT_TRUE(watched(root / ".github/workflows"));
  EXPECT_FALSE(watched(root / "node_modules/pkg"));
  EXPECT_FALSE(watched(root / "node_modules"));

  // Already watched: no second sweep.
  seen.clear();
  handle->add_new_dir(root / ".github");
  drain();
  EXPECT_TRUE(seen.empty());
}

TEST_F(WatcherTest, DroppingTheHandleClosesItsChannel) {
  start();
  std::shared_ptr<BoundedQueue<WatchEvent>> events = handle->events();
  EXPECT_TRUE(handle->send({WatchEvent::Kind::single_file, {root / "own.py"}}));
  handle.reset();
  EXPECT_TRUE(events->closed());
  EXPECT_EQ(events->pop({}, 10ms)->paths, std::vector<fs::path>{root / "own.py"});
  EXPECT_FALSE(events->pop({}, 10ms));
}

}  // namespace
}  // namespace zarn::indexer::watcher
