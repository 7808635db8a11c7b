#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <thread>

#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;

template <typename Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = 20s) {
  return testing::eventually(ready, limit);
}

// Its log lies outside the repository, whose watcher would otherwise see every line written.
struct Daemon {
  explicit Daemon(const fs::path& root)
      : child(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log_dir.path() / "daemon.log")) {}
  std::string log() const { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); }
  testing::TempDir log_dir;
  platform::ChildProcess child;
};

std::string registry() {
  return platform::read_file(*utils::home_dir() / ".zarn/daemons.json").value_or("");
}

TEST(Daemon, ServesOnceAndEndsInOrderOnSigterm) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  const fs::path root = fs::canonical(repo.path());
  const fs::path zarn = root / ".zarn";
  Daemon first(root);
  ASSERT_TRUE(eventually([&] { return fs::exists(zarn / "healthy"); }));
  ASSERT_TRUE(eventually([&] { return first.log().find("watching for changes") != std::string::npos; }));
  const fs::path endpoint = platform::read_file(zarn / "daemon.pipe").value();
  EXPECT_EQ(endpoint, utils::daemon_pipe_name(root));
  EXPECT_EQ(platform::read_file(zarn / "daemon.pid"), std::to_string(first.child.pid()));
  EXPECT_THAT(registry(), ::testing::HasSubstr(json::compact(Json(root.string()))));
  EXPECT_TRUE(protocol::daemon_reachable(endpoint));

  // A second one for the same root leaves at once, touching nothing of the first's.
  Daemon second(root);
  EXPECT_EQ(second.child.wait(20s).exit_code, 0);
  EXPECT_EQ(platform::read_file(zarn / "daemon.pid"), std::to_string(first.child.pid()));

  // A saved file reaches the index through the watcher and the main loop.
  repo.write("fresh.py", "def fresh_symbol():\n    return 1\n");
  EXPECT_TRUE(eventually([&] {
    db::GraphDb db = db::GraphDb::open_read_only(zarn / "index.db");
    return db.connection()
               ->prepare("SELECT COUNT(*) FROM nodes WHERE name = 'fresh_symbol'")
               .scalar_integer() == 1;
  }));
  EXPECT_TRUE(eventually([&] {
    db::GraphDb db = db::GraphDb::open_read_only(zarn / "index.db");
    return db.connection()
               ->prepare("SELECT COUNT(*) FROM file_changes WHERE file_path = 'fresh.py'")
               .scalar_integer() == 1;
  })) << "a single saved file is recorded for agent memory";

  ASSERT_EQ(kill(first.child.pid(), SIGTERM), 0);
  EXPECT_EQ(first.child.wait(20s).exit_code, 0);
  for (std::string_view name : {"daemon.pid", "daemon.pipe", "healthy"})
    EXPECT_FALSE(fs::exists(zarn / name)) << name;
  EXPECT_FALSE(fs::exists(endpoint));
  EXPECT_THAT(registry(), ::testing::Not(::testing::HasSubstr(root.string())));
}

int64_t count(const fs::path& root, const std::string& sql) {
  db::GraphDb db = db::GraphDb::open_read_only(root / ".zarn/index.db");
  return db.connection()->prepare(sql).scalar_integer().value_or(-1);
}

// What changed on disk while no daemon watched is in the index by the time a new daemon calls it healthy.
TEST(Daemon, EditsMadeWhileStoppedAreIndexedBeforeItIsHealthy) {
  GitRepo repo;
  repo.write("kept.py", "def kept():\n    return 1\n");
  repo.write("gone.py", "def gone():\n    return 1\n");
  repo.commit("first");
  const fs::path root = fs::canonical(repo.path());
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = root}).status, 0);
  repo.write("kept.py", "def kept_renamed():\n    return 2\n");
  fs::remove(root / "gone.py");
  repo.write("added.py", "def added():\n    return 3\n");

  Daemon daemon(root);
  ASSERT_TRUE(eventually([&] { return fs::exists(root / ".zarn/healthy"); }, 30s)) << daemon.log();
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM nodes WHERE name = 'kept_renamed'"), 1);
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM nodes WHERE name IN ('kept', 'gone')"), 0);
  EXPECT_EQ(count(root, "SELECT COUNT(*) FROM nodes WHERE name = 'added'"), 1);
  ASSERT_TRUE(eventually([&] { return daemon.log().find("watching for changes") != std::string::npos; }));
  ASSERT_EQ(kill(daemon.child.pid(), SIGTERM), 0);
  EXPECT_EQ(daemon.child.wait(20s).exit_code, 0);
}

TEST(Daemon, TwoStartedAtOnceLeaveOneServing) {
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  const fs::path root = fs::canonical(repo.path());
  Daemon a(root);
  Daemon b(root);
  ASSERT_TRUE(eventually([&] { return fs::exists(root / ".zarn/healthy"); }));
  const std::string pid = platform::read_file(root / ".zarn/daemon.pid").value_or("");
  Daemon& loser = pid == std::to_string(a.child.pid()) ? b : a;
  Daemon& winner = &loser == &a ? b : a;
  EXPECT_EQ(loser.child.wait(20s).exit_code, 0);
  EXPECT_TRUE(protocol::daemon_reachable(utils::daemon_pipe_name(root)));
  EXPECT_EQ(platform::read_file(root / ".zarn/daemon.pid"), std::to_string(winner.child.pid()));
  ASSERT_EQ(kill(winner.child.pid(), SIGTERM), 0);
  EXPECT_EQ(winner.child.wait(20s).exit_code, 0);
}

}  // namespace
}  // namespace zarn
