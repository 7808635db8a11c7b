#include "indexer/index_lock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/system.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::index_lock {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::TempDir;

fs::path lock_file(const TempDir& dir) {
  return dir.path() / ".zarn" / "index.lock";
}

TEST(IndexLockTest, WritesItsRecordOverWhateverWasThere) {
  TempDir dir;
  dir.write(".zarn/index.lock", std::string(500, 'x'));
  {
    auto guard = acquire(dir.path(), role::kFullIndex, std::nullopt);
    ASSERT_TRUE(guard);
    std::string record = *platform::read_file(lock_file(dir));
    OrderedJson parsed = OrderedJson::parse(record);
    EXPECT_EQ(record, json::compact(parsed));  // compact, nothing after it
    std::vector<std::string> keys;
    for (auto& [key, value] : parsed.items()) keys.push_back(key);
    EXPECT_EQ(keys, (std::vector<std::string>{"acquired_at", "pid", "role"}));
    EXPECT_EQ(parsed["pid"], platform::current_pid());
    EXPECT_EQ(parsed["role"], "full index");
    EXPECT_TRUE(parsed["acquired_at"].get<std::string>().ends_with("+00:00"));
    EXPECT_EQ(describe_holder(lock_file(dir)).find(" (PID "), 0u);
  }
  EXPECT_TRUE(platform::file_info(lock_file(dir)));  // never deleted
}

TEST(IndexLockTest, TasksOfOneProcessQueueOnTheMutexWithoutAWord) {
  TempDir dir;
  LogCapture logs;
  std::optional<IndexLockGuard> first = acquire(dir.path(), role::kFullIndex, std::nullopt);
  std::atomic<bool> second_held = false;
  std::jthread second([&] {
    // Another spelling of the same root reaches the same mutex.
    auto guard = acquire(dir.path() / "." / "", role::kFileSync, std::nullopt);
    second_held = true;
  });
  std::this_thread::sleep_for(200ms);
  EXPECT_FALSE(second_held);
  first.reset();
  second.join();
  EXPECT_TRUE(second_held);
  EXPECT_TRUE(logs.messages(log::Level::warn).empty());
  EXPECT_TRUE(logs.messages(log::Level::info).empty());
}

TEST(IndexLockTest, ALimitedWaitInProcessGivesUp) {
  TempDir dir;
  LogCapture logs;
  auto first = acquire(dir.path(), role::kFullIndex, std::nullopt);
  bool second = true;
  std::jthread([&] { second = acquire(dir.path(), role::kCheckoutSync, 150ms).has_value(); }).join();
  EXPECT_FALSE(second);
  EXPECT_EQ(logs.messages(log::Level::warn),
            std::vector<std::string>{"Index lock for " + dir.path().string() +
                                     " still held in-process after 150ms — skipping checkout sync"});
}

// A stop ends the wait at once, without a word, whether the lock is held in this process or by another.
TEST(IndexLockTest, AStopEndsAWaitWithoutLimit) {
  TempDir dir;
  LogCapture logs;
  for (bool in_process : {true, false}) {
    fs::create_directories(dir.path() / ".zarn");
    std::optional<platform::FileLock> other;
    if (!in_process) other = platform::FileLock::try_acquire(lock_file(dir));
    std::optional<IndexLockGuard> mine =
        in_process ? acquire(dir.path(), role::kFullIndex, std::nullopt) : std::nullopt;
    std::stop_source stop;
    std::atomic<bool> done = false;
    bool got = true;
    std::jthread waiter([&] {
      got = acquire(dir.path(), role::kDerivedRefresh, std::nullopt, stop.get_token()).has_value();
      done = true;
    });
    std::this_thread::sleep_for(200ms);
    EXPECT_FALSE(done);
    const auto asked = std::chrono::steady_clock::now();
    stop.request_stop();
    waiter.join();
    EXPECT_LT(std::chrono::steady_clock::now() - asked, 500ms);
    EXPECT_FALSE(got);
  }
  // The first wait for the other holder is logged; giving up is not.
  EXPECT_EQ(logs.messages(log::Level::warn).size(), 1u);
  // A free lock is not taken once the stop was asked for: the work it would guard starts after the stop.
  std::stop_source stopped;
  stopped.request_stop();
  EXPECT_FALSE(acquire(dir.path(), role::kDerivedRefresh, std::nullopt, stopped.get_token()));
  EXPECT_TRUE(acquire(dir.path(), role::kFullIndex, 0ms).has_value());  // nothing left behind
}

// The kernel lock shuts out another open file description as it does another process.
TEST(IndexLockTest, WaitsForAnotherHolderOfTheFileAndNamesIt) {
  TempDir dir;
  fs::create_directories(dir.path() / ".zarn");
  std::optional<platform::FileLock> other = platform::FileLock::try_acquire(lock_file(dir));
  ASSERT_TRUE(other);
  write_lock_record(*other, "merge recovery");
  LogCapture logs;
  EXPECT_FALSE(acquire(dir.path(), role::kCheckoutSync, 1500ms));
  std::vector<std::string> warnings = logs.messages(log::Level::warn);
  ASSERT_EQ(warnings.size(), 2u);
  EXPECT_TRUE(warnings[0].starts_with("Another zarn indexer is already running on this workspace (PID "));
  EXPECT_NE(warnings[0].find(", merge recovery, since "), std::string::npos);
  EXPECT_NE(warnings[0].find("— waiting to start checkout sync (0s so far)"), std::string::npos);
  EXPECT_EQ(warnings[1],
            "Index lock for " + dir.path().string() + " still busy after 1.5s — skipping checkout sync");

  logs.clear();
  std::jthread release([&] {
    std::this_thread::sleep_for(300ms);
    other.reset();
  });
  EXPECT_TRUE(acquire(dir.path(), role::kFullIndex, std::nullopt));
  EXPECT_EQ(logs.messages(log::Level::info),
            std::vector<std::string>{"Index lock acquired for full index after waiting 1s"});
}

TEST(IndexLockTest, DescribesOnlyARecordItUnderstands) {
  TempDir dir;
  const struct {
    const char* content;
    const char* suffix;
  } cases[] = {
      {R"({"acquired_at":"2025-01-02T03:04:05+00:00","pid":42,"role":"full index"})",
       " (PID 42, full index, since 2025-01-02T03:04:05+00:00)"},
      {R"( {"pid":42,"role":"file sync"} )", " (PID 42, file sync)"},
      {R"({"pid":-1,"role":"file sync"})", ""},
      {R"({"role":"file sync"})", ""},
      {R"({"pid":1,"role":7})", ""},
      {R"([1,2])", ""},
      {"not json", ""},
  };
  for (const auto& c : cases) {
    dir.write(".zarn/index.lock", c.content);
    EXPECT_EQ(describe_holder(lock_file(dir)), c.suffix) << c.content;
  }
  EXPECT_EQ(describe_holder(dir.path() / "missing"), "");
  fs::create_symlink("/dev/zero", dir.path() / "zero.lock");  // not read for ever
  EXPECT_EQ(describe_holder(dir.path() / "zero.lock"), "");
}

TEST(IndexLockTest, PrintsWaitsWithTheirUnit) {
  EXPECT_EQ(format_wait(10s), "10s");
  EXPECT_EQ(format_wait(1500ms), "1.5s");
  EXPECT_EQ(format_wait(250ms), "250ms");
  EXPECT_EQ(format_wait(std::chrono::microseconds(1250)), "1.25ms");
  EXPECT_EQ(format_wait(std::chrono::microseconds(20)), "20µs");
  EXPECT_EQ(format_wait(std::chrono::nanoseconds(7)), "7ns");
}

TEST(IndexLockTest, CreatesTheFolderOfARootThatIsNotThereYet) {
  TempDir dir;
  const fs::path root = dir.path() / "not" / "yet";
  EXPECT_TRUE(acquire(root, role::kFullIndex, std::nullopt));
  EXPECT_TRUE(platform::file_info(root / ".zarn" / "index.lock"));
}

}  // namespace
}  // namespace zarn::indexer::index_lock
