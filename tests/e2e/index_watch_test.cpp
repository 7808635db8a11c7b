#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>

#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/line_reader.hpp"
#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;

// "  3 files, 5 nodes, 0 edges, 0 folder imports" of `index --status`.
std::string counts(const fs::path& root) {
  const std::string out = testing::zarn_run({.args = {"index", "--status"}, .cwd = root}).out;
  const size_t line = out.find('\n') + 1;
  return out.substr(line, out.find('\n', line) - line);
}

// The lines the watching command prints, up to one that starts with `prefix`.
class Output {
public:
  explicit Output(platform::ChildProcess& child) : reader_(child.out().get()) {}
  bool wait_for(std::string_view prefix) {
    std::string line;
    const platform::Deadline deadline = platform::deadline_after(20s);
    while (reader_.read_line(line, deadline) == platform::LineReader::Status::ok) {
      lines += line + "\n";
      if (line.starts_with(prefix)) return true;
    }
    return false;
  }
  std::string lines;

private:
  platform::LineReader reader_;
};

TEST(IndexWatch, KeepsTheIndexCurrentUntilTerminated) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  platform::ChildProcess child = platform::ChildProcess::spawn(
      platform::Command{{ZARN_CORE_BINARY, "index", "--watch"}, repo.path(), {}, {}});
  Output out(child);
  ASSERT_TRUE(out.wait_for("Watching ")) << out.lines;
  EXPECT_THAT(out.lines, ::testing::HasSubstr("Index complete: "));

  repo.write("fresh.py", "def fresh():\n    return 1\n");
  ASSERT_TRUE(out.wait_for("Synced fresh.py")) << out.lines;
  EXPECT_THAT(counts(repo.path()), ::testing::StartsWith("  2 files"));

  // A folder made with files in it, then removed whole.
  repo.write("d/a.py", "def a():\n    return 1\n");
  repo.write("d/b.py", "def b():\n    return 2\n");
  ASSERT_TRUE(out.wait_for("Synced")) << out.lines;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       counts(repo.path()).find("  4 files") != 0 && std::chrono::steady_clock::now() < until;) {
    out.wait_for("Synced");
  }
  EXPECT_THAT(counts(repo.path()), ::testing::StartsWith("  4 files"));
  fs::remove_all(repo.path() / "d");
  ASSERT_TRUE(out.wait_for("Synced")) << out.lines;
  for (auto until = std::chrono::steady_clock::now() + 10s;
       counts(repo.path()).find("  2 files") != 0 && std::chrono::steady_clock::now() < until;) {
    out.wait_for("Synced");
  }
  EXPECT_THAT(counts(repo.path()), ::testing::StartsWith("  2 files"));

  ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
  EXPECT_TRUE(out.wait_for("Stopped watching")) << out.lines;
  EXPECT_EQ(child.wait(10s).exit_code, 0);
}

// Another indexer holds the index lock while the sync of a saved file waits for it: Ctrl-C ends the wait.
TEST(IndexWatch, AStopEndsAWaitForAnotherIndexersLock) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  testing::TempDir logs;
  const fs::path log = logs.path() / "watch.log";
  platform::ChildProcess child = platform::ChildProcess::spawn(
      platform::Command{{ZARN_CORE_BINARY, "index", "--watch"}, repo.path(), {}, {}}, log);
  Output out(child);
  ASSERT_TRUE(out.wait_for("Watching ")) << out.lines;
  std::optional<platform::FileLock> held = platform::FileLock::acquire(repo.path() / ".zarn/index.lock", 10s);
  ASSERT_TRUE(held);

  repo.write("fresh.py", "def fresh():\n    return 1\n");
  ASSERT_TRUE(testing::eventually(
      [&] {
        return platform::read_file(log).value_or("").find("already running on this workspace") !=
               std::string::npos;
      },
      20s))
      << platform::read_file(log).value_or("");
  ASSERT_EQ(kill(child.pid(), SIGTERM), 0);
  EXPECT_TRUE(out.wait_for("Stopped watching")) << out.lines;
  EXPECT_EQ(child.wait(10s).exit_code, 0);
}

}  // namespace
}  // namespace zarn
