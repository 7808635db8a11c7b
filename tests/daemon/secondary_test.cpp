#include "daemon/secondary.hpp"

#include <gtest/gtest.h>

#include <chrono>

#include "indexer/watcher/watcher.hpp"
#include "served_fixture.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;
using testing::TempDir;

// The next message within `limit`, so that a test never hangs.
std::optional<RepoWatchEvent> next(WatchChannel& channel, std::chrono::milliseconds limit = 5s) {
  return channel.pop({}, limit);
}

// A secondary's changes reach the one channel under its alias; once stopped, or replaced, a watcher sends
// nothing more. Watchers are known by root, so two repositories of one alias keep one each.
TEST(RepoWatchers, TagEachRepositorysChangesAndStopOnRequest) {
  TempDir dir;
  dir.write("svc/a.py", "x = 1\n");
  dir.write("other/a.py", "x = 1\n");
  const fs::path root = dir.path() / "svc";
  const fs::path other = dir.path() / "other";
  WatchChannel channel(kWatchChannelCapacity);
  RepoWatchers watchers(channel);
  watchers.start("svc", root);
  watchers.start("svc", other);
  ASSERT_TRUE(watchers.find(root));
  ASSERT_TRUE(watchers.find(other));
  EXPECT_FALSE(watchers.find(dir.path()));

  dir.write("svc/b.py", "y = 2\n");
  std::optional<RepoWatchEvent> event = next(channel);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->alias, "svc");
  EXPECT_EQ(event->root, root);
  ASSERT_FALSE(event->event.paths.empty());
  EXPECT_EQ(event->event.paths.front().filename(), "b.py");
  dir.write("other/b.py", "y = 2\n");
  event = next(channel);
  ASSERT_TRUE(event);
  EXPECT_EQ(event->root, other);

  // Started again, the root has one watcher: one change, one message.
  const auto first = watchers.find(root);
  watchers.start("svc", root);
  EXPECT_NE(watchers.find(root), first);
  dir.write("svc/c.py", "z = 3\n");
  ASSERT_TRUE(next(channel));
  EXPECT_FALSE(next(channel, 500ms));

  watchers.stop(root);
  EXPECT_FALSE(watchers.find(root));
  dir.write("svc/d.py", "w = 4\n");
  EXPECT_FALSE(next(channel, 500ms));
}

}  // namespace
}  // namespace zarn::daemon
