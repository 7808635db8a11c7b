// `zarn-core index` through the real program: a full index and its report, one file, the status, the
// errors, the lock between two processes, and a full index killed half-way.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "config/repo_config.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::MatchesRegex;
using testing::ZarnResult;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp =
    "from lib import helper\n\ndef first():\n    return 1\n\ndef main():\n    return helper(1)\n";

ZarnResult index(const fs::path& cwd, std::vector<std::string> args = {}) {
  args.insert(args.begin(), "index");
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

// "  3 files, 5 nodes, 0 edges" of `index --status`.
std::string counts(const fs::path& root) {
  const std::string out = index(root, {"--status"}).out;
  const size_t line = out.find('\n') + 1;
  return out.substr(line, out.find('\n', line) - line);
}

class IndexCommandTest : public ::testing::Test {
protected:
  IndexCommandTest() {
    repo.write("lib.py", kLib);
    repo.write("app.py", kApp);
    repo.write("secrets.py", "TOKEN = 'x'\n");
  }
  GitRepo repo;
};

TEST_F(IndexCommandTest, IndexesTheRepositoryAndReportsOversizedFiles) {
  repo.write(".zarn/zarn.toml", "max_file_size_kb = 1\n");
  repo.write("big.py", "x = 1\n" + std::string(3000, '#') + "\n");
  const ZarnResult r = index(repo.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, MatchesRegex("Index complete: 3 nodes, 2 edges, 0 folder imports in [0-9]+ms\n(.|\n)*"));
  EXPECT_THAT(r.out,
              HasSubstr("\n\n  ⚠ 1 file(s) over max_file_size_kb = 1 were NOT indexed — their symbols and "
                        "callers are invisible to every query.\n"
                        "    - big.py (2 KB)\n"
                        "    Raise max_file_size_kb in .zarn/zarn.toml (up to 16384) to include them.\n"));
  EXPECT_EQ(r.err, "");  // no bar without a terminal
  EXPECT_EQ(counts(repo.path()), "  2 files, 3 nodes, 2 edges, 0 folder imports");
}

// A committed `max_file_size_kb = 0` cannot lift the ceiling: a file over it is reported and never read (the
// sparse file here holds no real bytes, so reading it would cost nothing but parsing it would).
TEST_F(IndexCommandTest, NoSettingIndexesAFileOverTheCeiling) {
  repo.write(".zarn/zarn.toml", "max_file_size_kb = 0\n");
  const fs::path huge = repo.write("huge.py", "x = 1\n");
  fs::resize_file(huge, config::kFileSizeCeilingKb * 1024 + 1);
  const ZarnResult r = index(repo.path());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr(fmt::format("  ⚠ 1 file(s) over max_file_size_kb = {0} were NOT indexed — "
                                           "their symbols and callers are invisible to every query.\n"
                                           "    - huge.py ({0} KB)\n"
                                           "    No file over {0} KB is indexed, whatever max_file_size_kb "
                                           "says.\n",
                                           config::kFileSizeCeilingKb)));
  EXPECT_EQ(index(repo.path(), {"huge.py"}).out,
            "huge.py not re-indexed: unchanged, or not a file the index takes\n");
  EXPECT_EQ(counts(repo.path()), "  2 files, 3 nodes, 2 edges, 0 folder imports");
}

TEST_F(IndexCommandTest, SyncsOneFileAndReportsItsNodes) {
  ASSERT_EQ(index(repo.path()).status, 0);
  repo.write("lib.py", "def helper(x):\n    return x\n\ndef other():\n    pass\n");
  ZarnResult r = index(repo.path(), {"lib.py"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Indexed lib.py: 2 nodes\n");
  r = index(repo.path() / "..", {(repo.path() / "lib.py").string()});
  EXPECT_EQ(r.out, "lib.py not re-indexed: unchanged, or not a file the index takes\n");
  EXPECT_EQ(counts(repo.path()), "  2 files, 4 nodes, 2 edges, 0 folder imports");
}

// Run in a subfolder, `index` brings the repository's one index up to date, the one every other command
// reads.
TEST_F(IndexCommandTest, FromASubfolderIndexesTheRepositoryRoot) {
  repo.write("sub/deep/more.py", "def more():\n    pass\n");
  const ZarnResult r = index(repo.path() / "sub" / "deep");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(platform::file_info(repo.path() / "sub" / "deep" / ".zarn"));
  EXPECT_FALSE(platform::file_info(repo.path() / "sub" / ".zarn"));
  EXPECT_EQ(counts(repo.path()), "  3 files, 4 nodes, 2 edges, 0 folder imports");
  EXPECT_EQ(counts(repo.path() / "sub"), "  3 files, 4 nodes, 2 edges, 0 folder imports");
}

// A file deleted since it was indexed, named to `index`, takes its nodes out of the index with it.
TEST_F(IndexCommandTest, ADeletedFileNamedToIndexLeavesTheIndex) {
  ASSERT_EQ(index(repo.path()).status, 0);
  fs::remove(repo.path() / "lib.py");
  ZarnResult r = index(repo.path(), {"lib.py"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Removed lib.py from the index: 1 nodes\n");
  EXPECT_THAT(counts(repo.path()), ::testing::StartsWith("  1 files, 2 nodes"));
  r = index(repo.path(), {"lib.py"});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("lib.py does not exist, and the index holds nothing of it"));
}

TEST_F(IndexCommandTest, StatusNamesTheCommitAndTheLock) {
  const std::string head = repo.commit("first");
  ASSERT_EQ(index(repo.path()).status, 0);
  ZarnResult r = index(repo.path(), {"--status"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  Commit: " + head + "\n"));
  EXPECT_THAT(r.out, MatchesRegex("(.|\n)*  Indexed: [-0-9T:.]+\\+00:00 \\([0-9]+s ago\\)\n  Lock: free\n"));

  std::optional<platform::FileLock> held = platform::FileLock::try_acquire(repo.path() / ".zarn/index.lock");
  ASSERT_TRUE(held);
  held->set_note(R"({"acquired_at":"2025-01-01T00:00:00+00:00","pid":4242,"role":"full index"})");
  r = index(repo.path(), {"--status"});
  EXPECT_THAT(r.out, HasSubstr("  Lock: busy (PID 4242, full index, since 2025-01-01T00:00:00+00:00)\n"));
}

TEST_F(IndexCommandTest, StatusNamesTheFilesThatParsedOnlyInPart) {
  repo.write("broken.py", "def ok():\n    pass\ndef broken(:\n");
  repo.write("types.ts", "type Keys = keyof import(\"./m\").Shape<T>;\nexport class Factory {}\n");
  ASSERT_EQ(index(repo.path()).status, 0);
  EXPECT_THAT(
      index(repo.path(), {"--status"}).out,
      HasSubstr("  Partly parsed: 2 file(s) with a syntax error; their symbols after it may be missing\n"
                "    - broken.py (line 3)\n    - types.ts (line 1)\n  Commit: "));
}

TEST_F(IndexCommandTest, WrongUsesAreErrors) {
  const struct {
    std::vector<std::string> args;
    std::string error;
  } cases[] = {
      {{"--status", "--finalize"}, "Error: --finalize and --status cannot be used together"},
      {{"missing.py"}, "Error: missing.py does not exist"},
      {{"--watch", "--status"}, "Error: --watch and --status cannot be used together"},
      {{"--status"}, "Error: No index at "},
  };
  for (const auto& c : cases) {
    const ZarnResult r = index(repo.path(), c.args);
    EXPECT_EQ(r.status, 1) << c.error;
    EXPECT_EQ(r.out, "") << c.error;
    EXPECT_THAT(r.err, HasSubstr(c.error));
  }
  EXPECT_FALSE(platform::file_info(repo.path() / ".zarn"));
}

// Another process holds the lock: the index waits, says why, and runs once the lock is free.
TEST_F(IndexCommandTest, WaitsForTheLockOfAnotherProcess) {
  fs::create_directories(repo.path() / ".zarn");
  std::optional<platform::FileLock> held = platform::FileLock::try_acquire(repo.path() / ".zarn/index.lock");
  ASSERT_TRUE(held);
  platform::Command command{{ZARN_CORE_BINARY, "index"}, repo.path(), {}, {}};
  ZarnResult result;
  std::jthread runner([&] {
    platform::ProcessResult r = platform::run(command, {.timeout = 60s});
    result = {r.exit_code.value_or(-1), r.out, r.err};
  });
  std::this_thread::sleep_for(1500ms);
  EXPECT_FALSE(platform::file_info(repo.path() / ".zarn/manifest.json"));
  held.reset();
  runner.join();
  EXPECT_EQ(result.status, 0);
  EXPECT_THAT(result.err, HasSubstr("Another zarn indexer is already running on this workspace"));
  EXPECT_THAT(result.out, HasSubstr("Index complete: 3 nodes"));
}

// However far a full index got before `kill -9`, the next sync finishes it to what a fresh one gives.
TEST(IndexCommandKill, AFullIndexKilledHalfWayIsFinishedByTheNextSync) {
  GitRepo repo;
  for (int i = 0; i < 3000; ++i) {
    repo.write(fmt::format("pkg{}/m{}.py", i % 30, i),
               fmt::format("def f{0}(x):\n    return x\n\nclass C{0}:\n    def m(self):\n        pass\n", i));
  }
  GitRepo fresh;
  for (const auto& entry : fs::recursive_directory_iterator(repo.path())) {
    if (entry.is_regular_file() && entry.path().extension() == ".py") {
      fresh.write(entry.path().lexically_relative(repo.path()).string(), *platform::read_file(entry.path()));
    }
  }

  // Killed in the store: the coverage report is written after the walk, and storing 3000 files takes longer.
  platform::ChildProcess child =
      platform::ChildProcess::spawn({{ZARN_CORE_BINARY, "index"}, repo.path(), {}, {}});
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !platform::file_info(repo.path() / ".zarn/coverage.json") &&
       std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(1ms);
  }
  std::this_thread::sleep_for(100ms);
  kill(child.pid(), SIGKILL);
  child.wait(10s);
  const std::string cut_short = index(repo.path(), {"--status"}).out;
  ASSERT_THAT(cut_short, HasSubstr("  Indexed: never\n"));

  // A file gone meanwhile is pruned as the run is finished.
  fs::remove(repo.path() / "pkg0/m0.py");
  fs::remove(fresh.path() / "pkg0/m0.py");
  ASSERT_EQ(index(fresh.path()).status, 0);

  ASSERT_EQ(index(repo.path(), {"pkg1/m1.py"}).status, 0);
  EXPECT_EQ(counts(repo.path()), counts(fresh.path()));
}

}  // namespace
}  // namespace zarn
