#include "platform/file_lock.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <thread>

#include "support/sandbox.hpp"

namespace zarn::platform {
namespace {

using namespace std::chrono_literals;

TEST(FileLock, ExcludesAnotherHolderInTheSameProcess) {
  testing::TempDir dir;
  fs::path path = dir.path() / "index.lock";
  {
    std::optional<FileLock> first = FileLock::try_acquire(path);
    ASSERT_TRUE(first);
    first->set_note("indexer 42");
    EXPECT_FALSE(FileLock::try_acquire(path));
    auto start = Clock::now();
    EXPECT_FALSE(FileLock::acquire(path, 100ms));
    EXPECT_GE(Clock::now() - start, 100ms);
  }
  EXPECT_TRUE(FileLock::try_acquire(path));
  EXPECT_EQ(dir.read("index.lock"), "indexer 42");
}

TEST(FileLock, AKilledHolderInAnotherProcessReleasesIt) {
  testing::TempDir dir;
  fs::path path = dir.path() / "index.lock";
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t holder = fork();
  ASSERT_GE(holder, 0);
  if (holder == 0) {
    std::optional<FileLock> lock = FileLock::try_acquire(path);
    char taken = lock ? 'y' : 'n';
    [[maybe_unused]] ssize_t n = write(ready[1], &taken, 1);
    pause();
    _exit(0);
  }
  char taken = 0;
  ASSERT_EQ(read(ready[0], &taken, 1), 1);
  EXPECT_EQ(taken, 'y');
  EXPECT_FALSE(FileLock::try_acquire(path));
  EXPECT_FALSE(FileLock::acquire(path, 50ms));

  kill(holder, SIGKILL);
  waitpid(holder, nullptr, 0);
  EXPECT_TRUE(FileLock::acquire(path, 2s));
  close(ready[0]);
  close(ready[1]);
}

TEST(FileLock, WaitsForTheHolderToLetGo) {
  testing::TempDir dir;
  fs::path path = dir.path() / "lock";
  std::optional<FileLock> first = FileLock::try_acquire(path);
  ASSERT_TRUE(first);
  std::jthread releaser([&] {
    std::this_thread::sleep_for(50ms);
    first.reset();
  });
  EXPECT_TRUE(FileLock::acquire(path, 5s));
  releaser.join();
  EXPECT_TRUE(FileLock::acquire(path, std::nullopt));
}

// A holder may delete the file as it lets go; whoever was waiting on the deleted file takes the lock on the
// file at that path again, so that two holders never both think they have it.
// Taken in a folder held open, the lock stays with that folder when its name is given to a link meanwhile.
TEST(FileLock, InAFolderHeldOpenItIsNeverMovedByALinkInItsPlace) {
  testing::TempDir dir;
  testing::TempDir elsewhere;
  const Folder folder = Folder::open_beneath(dir.path(), ".zarn", Create::yes);
  fs::rename(dir.path() / ".zarn", dir.path() / "moved");
  fs::create_symlink(elsewhere.path(), dir.path() / ".zarn");
  {
    std::optional<FileLock> lock = FileLock::try_acquire(folder, "index.lock");
    ASSERT_TRUE(lock);
    EXPECT_FALSE(FileLock::try_acquire(folder, "index.lock"));
    lock->set_note("index");
    EXPECT_EQ(dir.read("moved/index.lock"), "index");
    lock->remove_when_released();
  }
  EXPECT_FALSE(fs::exists(dir.path() / "moved/index.lock"));
  EXPECT_TRUE(fs::is_empty(elsewhere.path()));
}

TEST(FileLock, AFileDeletedOnReleaseLeavesNoSecondHolder) {
  testing::TempDir dir;
  fs::path path = dir.path() / "sock.daemon";
  std::optional<FileLock> first = FileLock::try_acquire(path);
  ASSERT_TRUE(first);
  first->remove_when_released();
  std::optional<FileLock> waiter;
  std::jthread waiting([&] { waiter = FileLock::acquire(path, std::nullopt); });
  std::this_thread::sleep_for(50ms);
  first.reset();
  waiting.join();
  ASSERT_TRUE(waiter);
  EXPECT_TRUE(fs::exists(path));
  EXPECT_FALSE(FileLock::try_acquire(path)) << "the waiter holds the file now at the path";
  waiter->remove_when_released();
  std::optional<FileLock> moved = std::move(waiter);
  waiter.reset();
  EXPECT_TRUE(fs::exists(path)) << "a moved-from lock deletes nothing";
  moved.reset();
  EXPECT_FALSE(fs::exists(path));
}

}  // namespace
}  // namespace zarn::platform
