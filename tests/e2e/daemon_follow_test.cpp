// A running daemon keeps the index equal to a fresh index of the tree through folder moves, saves by
// rename, a branch switch of a thousand files, a kill -9, and a lost or clobbered database; and it indexes
// and watches the source folders that git tracks under build-output names.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "db/graph_db/graph_db.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using testing::IndexContent;

template <typename Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = 60s) {
  return testing::eventually(ready, limit);
}

class RunningDaemon {
public:
  explicit RunningDaemon(const fs::path& root)
      : root_(root),
        child_(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log_dir_.path() / "daemon.log")) {}
  // Its own marker: one that a killed daemon left behind does not count.
  bool healthy() {
    return eventually([&] {
      return platform::read_file(root_ / ".zarn/daemon.pid") == std::to_string(child_.pid()) &&
             fs::exists(root_ / ".zarn/healthy") && log().find("watching for changes") != std::string::npos;
    });
  }
  platform::ChildProcess& child() { return child_; }
  // SIGTERM, and it ends in order.
  ::testing::AssertionResult stops() {
    if (kill(child_.pid(), SIGTERM) != 0) return ::testing::AssertionFailure() << "cannot signal the daemon";
    const std::optional<int> code = child_.wait(30s).exit_code;
    if (code == 0) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure()
           << "the daemon ended with " << (code ? std::to_string(*code) : "a signal");
  }
  std::string log() const { return platform::read_file(log_dir_.path() / "daemon.log").value_or(""); }

private:
  fs::path root_;
  testing::TempDir log_dir_;
  platform::ChildProcess child_;
};

// The daemon's index matches a fresh index of the tree as it now stands.
::testing::AssertionResult follows(const fs::path& root) {
  const IndexContent expected = testing::fresh_index_of(root);
  IndexContent actual;
  const bool same = eventually([&] {
    try {
      actual = testing::read_index(root);
    } catch (const std::exception&) {
      return false;
    }
    return actual == expected;
  });
  if (same) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << ::testing::PrintToString(actual) << "\nexpected\n"
                                       << ::testing::PrintToString(expected);
}

TEST(DaemonFollows, FolderChangesSavesByRenameAndABranchSwitch) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  repo.commit("first");
  repo.git({"checkout", "-q", "-b", "many"});
  for (int i = 0; i < 1000; ++i) {
    repo.write(fmt::format("gen/m{:03}/f{}.py", i / 50, i),
               fmt::format("def generated_{}():\n    return {}\n", i, i));
  }
  repo.write("lib.py", "def helper(x, y):\n    return x + y\n");
  repo.commit("a thousand files");
  repo.checkout("main");
  const fs::path root = fs::canonical(repo.path());
  RunningDaemon daemon(root);
  ASSERT_TRUE(daemon.healthy()) << daemon.log();
  ASSERT_TRUE(follows(root));

  repo.write("d/a.py", "def in_d():\n    return 1\n");
  EXPECT_TRUE(follows(root)) << "a file in a new folder";
  fs::remove_all(root / "d");
  EXPECT_TRUE(follows(root)) << "the folder removed";
  repo.write("d/b.py", "def again_in_d():\n    return 2\n");
  EXPECT_TRUE(follows(root)) << "the folder made again";
  fs::rename(root / "d", root / "e");
  EXPECT_TRUE(follows(root)) << "the folder renamed";
  repo.write("e/.b.py.swp", "def saved_by_rename():\n    return 3\n");
  fs::rename(root / "e/.b.py.swp", root / "e/b.py");
  EXPECT_TRUE(follows(root)) << "a save by rename";

  repo.git({"checkout", "-q", "many"});
  EXPECT_TRUE(follows(root)) << "a branch with a thousand more files";
  repo.git({"checkout", "-q", "main"});
  EXPECT_TRUE(follows(root)) << "and back";
  // The daemon may still be syncing again what the checkout hook synced, which under a sanitizer outlasts
  // the stop's deadline: the test takes the index lock as another indexer would, so that the daemon's
  // work waits for it when the stop comes.
  const std::optional<platform::FileLock> held = platform::FileLock::acquire(root / ".zarn/index.lock", 60s);
  ASSERT_TRUE(held);
  EXPECT_TRUE(daemon.stops()) << daemon.log();
}

TEST(DaemonFollows, AfterKillNineTheNextOneHasWhatWasCommittedMeanwhile) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  repo.commit("first");
  const fs::path root = fs::canonical(repo.path());
  {
    RunningDaemon first(root);
    ASSERT_TRUE(first.healthy()) << first.log();
    ASSERT_EQ(kill(first.child().pid(), SIGKILL), 0);
    first.child().wait(10s);
  }
  repo.write("committed.py", "def committed_while_down():\n    return 1\n");
  repo.commit("while the daemon was down");
  RunningDaemon second(root);
  ASSERT_TRUE(second.healthy()) << second.log();
  const IndexContent now = testing::read_index(root);
  EXPECT_THAT(now.files, ::testing::Contains(::testing::StartsWith("committed.py "))) << second.log();
  EXPECT_TRUE(second.stops()) << second.log();
}

// The indexed paths, once the index can be read.
std::vector<std::string> indexed_paths(const fs::path& root) {
  std::vector<std::string> paths;
  try {
    for (const std::string& line : testing::read_index(root).files)
      paths.push_back(line.substr(0, line.find(' ')));
  } catch (const std::exception&) {
  }
  return paths;
}

// `pkg/build` is a source package; `build` is untracked output, `node_modules` a dependency even when
// committed. A file saved later in the package reaches the index through the watcher.
TEST(DaemonFollows, TrackedBuildNamedPackagesAreIndexedAndWatched) {
  GitRepo repo;
  repo.write("pkg/build/context.go",
             "package build\n\nfunc Import(path string) string {\n\treturn path\n}\n");
  repo.write("node_modules/m/index.js", "function fromDependency() {\n  return 1;\n}\n");
  repo.commit("first");
  repo.write("build/generated.py", "def generated():\n    return 1\n");
  const fs::path root = fs::canonical(repo.path());
  RunningDaemon daemon(root);
  ASSERT_TRUE(daemon.healthy()) << daemon.log();
  EXPECT_THAT(indexed_paths(root), ::testing::ElementsAre("pkg/build/context.go"));

  repo.write("pkg/build/read.go", "package build\n\nfunc Read(path string) string {\n\treturn path\n}\n");
  repo.write("build/later.py", "def later():\n    return 2\n");
  EXPECT_TRUE(eventually([&] { return indexed_paths(root).size() == 2; })) << daemon.log();
  EXPECT_THAT(indexed_paths(root), ::testing::ElementsAre("pkg/build/context.go", "pkg/build/read.go"));
  EXPECT_TRUE(daemon.stops()) << daemon.log();
}

// One daemon for each: a second damage within the cool-down of the last recovery waits for it to pass.
TEST(DaemonFollows, ALostOrClobberedDatabaseIsRebuiltWithoutSecrets) {
  for (const bool clobber : {false, true}) {
    SCOPED_TRACE(clobber ? "overwritten" : "deleted");
    GitRepo repo;
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.write("secrets.py", "API_KEY = 'sk-live-0123456789abcdef0123456789abcdef'\n");
    repo.commit("first");
    const fs::path root = fs::canonical(repo.path());
    RunningDaemon daemon(root);
    ASSERT_TRUE(daemon.healthy()) << daemon.log();
    ASSERT_TRUE(follows(root));

    const fs::path db = root / ".zarn/index.db";
    if (clobber) {
      std::ofstream(db, std::ios::trunc) << "this is not a database";
    } else {
      fs::remove(db);
    }
    EXPECT_TRUE(eventually([&] {
      try {
        return testing::read_index(root).files.size() >= 1;
      } catch (const std::exception&) {
        return false;
      }
    })) << daemon.log();
    repo.write(clobber ? "after_clobber.py" : "after_delete.py", "def later_edit():\n    return 2\n");
    EXPECT_TRUE(follows(root)) << daemon.log();
    EXPECT_THAT(testing::read_index(root).files,
                ::testing::Not(::testing::Contains(::testing::StartsWith("secrets.py "))));
    EXPECT_TRUE(daemon.stops()) << daemon.log();
  }
}

// The calls into a re-saved file come back with the derived refresh that follows; when the daemon stops
// before that refresh runs, the next one runs it.
TEST(DaemonFollows, CallsIntoAFileSavedJustBeforeAStopComeBackAtTheNextStart) {
  GitRepo repo;
  repo.write("a.py", "def target(x):\n    return x\n");
  repo.write("b.py", "from a import target\n\ndef caller():\n    return target(1)\n");
  repo.commit("first");
  const fs::path root = fs::canonical(repo.path());
  auto calls = [&] {
    try {
      db::GraphDb db = db::GraphDb::open_read_only(root / ".zarn/index.db");
      return db.connection()
          ->prepare("SELECT COUNT(*) FROM edges WHERE type = 'CALLS'")
          .scalar_integer()
          .value_or(-1);
    } catch (const std::exception&) {
      return int64_t{-1};
    }
  };
  {
    RunningDaemon first(root);
    ASSERT_TRUE(first.healthy()) << first.log();
    ASSERT_TRUE(eventually([&] { return calls() == 1; }));
    repo.write("a.py", "def target(x):\n    return x + 1\n");
    std::this_thread::sleep_for(1s);
    repo.write("a.py", "def target(x):\n    return x + 2\n");
    ASSERT_TRUE(follows(root));
    EXPECT_TRUE(first.stops()) << first.log();
  }
  RunningDaemon second(root);
  ASSERT_TRUE(second.healthy()) << second.log();
  EXPECT_TRUE(eventually([&] { return calls() == 1; }, 20s)) << second.log();
  EXPECT_TRUE(second.stops()) << second.log();
}

}  // namespace
}  // namespace zarn
