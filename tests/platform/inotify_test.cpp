#include "platform/inotify.hpp"

#include <gtest/gtest.h>

#include <thread>

#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

TEST(Inotify, ReportsChangesInAWatchedFolder) {
  testing::TempDir dir;
  Inotify inotify;
  int watch =
      inotify.add_watch(dir.path(), watch::kCreate | watch::kCloseWrite | watch::kDelete | watch::kMovedTo);
  EXPECT_TRUE(inotify.read_events(10ms).empty());

  dir.write("a.txt", "x");
  fs::rename(dir.path() / "a.txt", dir.path() / "b.txt");
  std::vector<WatchEvent> events;
  for (auto until = Clock::now() + 2s; events.size() < 3 && Clock::now() < until;) {
    for (auto& e : inotify.read_events(100ms)) events.push_back(e);
  }
  ASSERT_EQ(events.size(), 3u);
  EXPECT_EQ(events[0].watch, watch);
  EXPECT_EQ(events[0].name, "a.txt");
  EXPECT_TRUE(events[0].mask & watch::kCreate);
  EXPECT_TRUE(events[1].mask & watch::kCloseWrite);
  EXPECT_EQ(events[2].name, "b.txt");
  EXPECT_TRUE(events[2].mask & watch::kMovedTo);

  inotify.remove_watch(watch);
  EXPECT_THROW(inotify.add_watch(dir.path() / "missing", watch::kCreate), Error);
}

TEST(Inotify, WakeEndsAWaitFromAnotherThread) {
  Inotify inotify;
  std::jthread waker([&] {
    std::this_thread::sleep_for(20ms);
    inotify.wake();
  });
  auto start = Clock::now();
  EXPECT_TRUE(inotify.read_events(std::nullopt).empty());
  EXPECT_LT(Clock::now() - start, 5s);
}

}  // namespace
}  // namespace zarn::platform
