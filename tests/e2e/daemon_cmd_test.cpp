// `zarn-core daemon-cmd` through the real program: a daemon started, reported and stopped; a daemon that
// fails at start reported with its log; stopping and reading logs where nothing runs. Every test stops what
// it started.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::ZarnResult;

class DaemonCmd : public ::testing::Test {
protected:
  DaemonCmd() { repo.write("app.py", "def serve():\n    return 1\n"); }
  ~DaemonCmd() override {
    zarn({"stop"});
    // Whatever the command left running, as a last resort.
    if (auto pid = platform::read_file(repo.path() / ".zarn/daemon.pid"))
      platform::terminate(std::stoi(*pid), 2s);
  }
  ZarnResult zarn(std::vector<std::string> args) const {
    args.insert(args.begin(), "daemon-cmd");
    return testing::zarn_run({.args = std::move(args), .cwd = repo.path(), .timeout = 30s});
  }
  fs::path root() const { return fs::canonical(repo.path()); }

  testing::GitRepo repo;
};

TEST_F(DaemonCmd, StartsReportsAndStopsTheWorkspacesDaemon) {
  const ZarnResult started = zarn({"start"});
  if (started.status != 0 && started.err.find("is not built yet") != std::string::npos) {
    GTEST_SKIP() << "this build has no daemon";
  }
  ASSERT_EQ(started.status, 0) << started.err;
  EXPECT_THAT(started.out, HasSubstr("zarn daemon started for " + root().string()));
  EXPECT_THAT(zarn({"start"}).out, HasSubstr("already running"));

  const ZarnResult status = zarn({"status"});
  EXPECT_EQ(status.status, 0) << status.err;
  EXPECT_THAT(status.out, ::testing::ContainsRegex("│ state    (running|starting)"));
  const std::optional<std::string> pid = platform::read_file(repo.path() / ".zarn/daemon.pid");
  ASSERT_TRUE(pid);
  EXPECT_THAT(status.out, HasSubstr("│ pid      " + *pid + "\n"));

  const ZarnResult stopped = zarn({"stop"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_THAT(stopped.out, HasSubstr("zarn daemon stopped for " + root().string() + " (pid " + *pid + ")"));
  EXPECT_FALSE(platform::is_process_alive(std::stoi(*pid)));
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn/daemon.pid"));
  const fs::path endpoint = utils::daemon_pipe_name(root());
  for (const char* suffix : {"", ".daemon", ".lock"}) {
    EXPECT_FALSE(fs::exists(endpoint.string() + suffix)) << "left in the runtime folder: " << suffix;
  }
  EXPECT_THAT(zarn({"status"}).out, HasSubstr("│ state    stopped"));
  EXPECT_THAT(zarn({"logs"}).out, ::testing::Not(HasSubstr("No daemon log")));
}

TEST_F(DaemonCmd, ADaemonThatFailsAtStartIsReportedWithItsLog) {
  repo.write(".zarn/daemon.log", "an earlier run's line\n");
  repo.write(".zarn/index.db/in-the-way", "");  // an index that can be neither opened nor rebuilt
  const ZarnResult started = zarn({"start"});
  EXPECT_EQ(started.status, 1);
  EXPECT_THAT(started.err, HasSubstr("while starting; the end of " + (root() / ".zarn/daemon.log").string()));
  EXPECT_THAT(started.err, HasSubstr("Error: "));
  EXPECT_THAT(started.err, ::testing::Not(HasSubstr("an earlier run's line")));
  const ZarnResult logs = zarn({"logs"});
  EXPECT_EQ(logs.status, 0);
  EXPECT_THAT(logs.out, HasSubstr("an earlier run's line\n"));
}

TEST_F(DaemonCmd, LogsFollowTheLog) {
  repo.write(".zarn/daemon.log", "first\n");
  std::jthread writer([&] {
    std::this_thread::sleep_for(500ms);
    std::ofstream(repo.path() / ".zarn/daemon.log", std::ios::app) << "second\n";
  });
  const ZarnResult followed =
      testing::zarn_run({.args = {"daemon-cmd", "logs", "--follow"}, .cwd = repo.path(), .timeout = 2s});
  EXPECT_EQ(followed.out, "first\nsecond\n");
}

// A daemon started by hand with a relative `--workspace` is known for what it is from any folder: `restart`
// and `stop` end it, and never take the files of one that still runs.
TEST_F(DaemonCmd, ADaemonStartedWithARelativeWorkspaceIsRecognisedFromElsewhere) {
  const fs::path endpoint = utils::daemon_pipe_name(root());
  const platform::Pid first = platform::spawn_detached(
      {.argv = {ZARN_CORE_BINARY, "daemon", "--workspace", root().filename().string()},
       .cwd = root().parent_path()},
      repo.path() / ".zarn-by-hand.log");
  ASSERT_TRUE(testing::eventually([&] { return fs::exists(repo.path() / ".zarn/healthy"); }, 30s));

  const ZarnResult restarted = zarn({"restart"});
  EXPECT_EQ(restarted.status, 0) << restarted.err;
  EXPECT_THAT(restarted.out, HasSubstr("zarn daemon stopped for " + root().string() + " (pid " +
                                       std::to_string(first) + ")"));
  EXPECT_FALSE(platform::is_process_alive(first));
  const std::optional<std::string> second = platform::read_file(repo.path() / ".zarn/daemon.pid");
  ASSERT_TRUE(second);
  EXPECT_NE(std::stoi(*second), first);
  EXPECT_TRUE(testing::eventually([&] { return fs::exists(repo.path() / ".zarn/daemon.pipe"); }, 10s));

  const ZarnResult stopped = zarn({"stop"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_FALSE(platform::is_process_alive(std::stoi(*second)));
  EXPECT_FALSE(fs::exists(endpoint));
}

TEST_F(DaemonCmd, NothingRunning) {
  const ZarnResult stopped = zarn({"stop"});
  EXPECT_EQ(stopped.status, 0) << stopped.err;
  EXPECT_EQ(stopped.out, "zarn daemon not running for " + root().string() + "\n");
  EXPECT_THAT(zarn({"status"}).out, HasSubstr("│ state    stopped"));
  EXPECT_THAT(zarn({"logs"}).out, HasSubstr("No daemon log at"));
}

// Run in a folder that is no repository and no workspace, `start` makes no workspace of it.
TEST(DaemonCmdOutside, AFolderOutsideAnyRepositoryIsLeftAsItWas) {
  testing::TempDir plain;
  const ZarnResult r = testing::zarn_run({.args = {"daemon-cmd", "start"}, .cwd = plain.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_THAT(r.err, HasSubstr("is no repository and holds no .zarn"));
  EXPECT_TRUE(fs::is_empty(plain.path()));
}

}  // namespace
}  // namespace zarn
