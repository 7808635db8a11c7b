// A daemon whose connections age out many times over while it serves, and a stop that cannot wait for the
// work in progress.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "db/sqlite/connection.hpp"
#include "platform/file_lock.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;

// The stop's own deadline is 800 ms; this bound only tells a stop that waits for ever from one slowed by a
// loaded machine.
constexpr auto kStopBound = 5s;

// Its log lies outside the repository, whose watcher would otherwise see every line written.
struct Daemon {
  Daemon(const fs::path& root, std::vector<std::pair<std::string, std::string>> env)
      : child(platform::ChildProcess::spawn(
            platform::Command{
                {ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, std::move(env), {}},
            log_dir.path() / "daemon.log")) {}
  std::string log() const { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); }
  bool ready() const {
    return testing::eventually([&] { return log().find("watching for changes") != std::string::npos; }, 30s);
  }
  // SIGTERM, then how long the process took to end and its status.
  std::pair<std::chrono::milliseconds, std::optional<int>> stop() {
    const auto sent = std::chrono::steady_clock::now();
    kill(child.pid(), SIGTERM);
    const std::optional<int> status = child.wait(30s).exit_code;
    return {std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - sent),
            status};
  }
  testing::TempDir log_dir;
  platform::ChildProcess child;
};

std::optional<protocol::SocketReply> call(const fs::path& endpoint, const Json& request,
                                          std::chrono::milliseconds wait = 10s) {
  try {
    return protocol::parse_reply(protocol::exchange_line(endpoint, json::compact(request), 2s, wait));
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

void fill(GitRepo& repo) {
  for (int i = 0; i < 6; ++i)
    repo.write("src/m" + std::to_string(i) + ".py",
               "def helper_" + std::to_string(i) + "(x):\n    return x\n");
  repo.commit("first");
}

// Thirty-minute lifetimes cut to 20 ms: a few seconds of load see each connection expire while leased and
// while idle hundreds of times, more than a day of a daemon's ordinary life.
TEST(DaemonStop, WithConnectionsAgingFastItAnswersEveryRequestAndStopsInOrder) {
  GitRepo repo;
  fill(repo);
  const fs::path root = fs::canonical(repo.path());
  Daemon daemon(root, {{"ZARN_DB_CONNECTION_LIFETIME_MS", "20"}});
  ASSERT_TRUE(daemon.ready()) << daemon.log();
  const fs::path endpoint = utils::daemon_pipe_name(root);

  std::atomic<int> asked = 0;
  std::atomic<int> answered = 0;
  auto ask = [&](const Json& request) {
    ++asked;
    std::optional<protocol::SocketReply> reply = call(endpoint, request);
    if (reply && !reply->is_error()) ++answered;
  };
  const auto end = std::chrono::steady_clock::now() + 6s;
  {
    std::vector<std::jthread> load;
    load.emplace_back([&] {
      for (int n = 0; std::chrono::steady_clock::now() < end; ++n)
        ask({{"tool", "save_observation"},
             {"params", {{"content", "Aging marker " + std::to_string(n) + " noted"}}},
             {"session_id", "aging"}});
    });
    for (const char* tool : {"index_status", "get_skeleton"}) {
      load.emplace_back([&, tool] {
        while (std::chrono::steady_clock::now() < end) {
          ask({{"tool", tool}, {"params", {{"file", "src/m1.py"}}}});
          std::this_thread::sleep_for(15ms);
        }
      });
    }
    load.emplace_back([&] {
      for (int n = 0; std::chrono::steady_clock::now() < end; ++n) {
        repo.write("src/edit.py", "def edited_" + std::to_string(n) + "():\n    return 1\n");
        std::this_thread::sleep_for(100ms);
      }
    });
  }
  EXPECT_GT(asked, 100) << daemon.log();
  EXPECT_EQ(answered, asked) << daemon.log();
  EXPECT_THAT(daemon.log(), ::testing::Not(::testing::HasSubstr("waiting for a connection")));

  // The sync of the last edit ends before the stop comes: on a loaded machine it could outlast the deadline.
  const std::optional<platform::FileLock> held = platform::FileLock::acquire(root / ".zarn/index.lock", 30s);
  ASSERT_TRUE(held);
  const auto [took, status] = daemon.stop();
  EXPECT_EQ(status, 0) << daemon.log();
  EXPECT_LT(took, kStopBound) << daemon.log();
  EXPECT_FALSE(fs::exists(root / ".zarn/daemon.pid"));
}

// The daemon's write waits out the busy timeout behind a lock of ours, holding its connection; the stop
// does not wait for it.
TEST(DaemonStop, SigtermEndsItAtItsDeadlineWhileARequestHoldsAConnection) {
  GitRepo repo;
  fill(repo);
  const fs::path root = fs::canonical(repo.path());
  Daemon daemon(root, {});
  ASSERT_TRUE(daemon.ready()) << daemon.log();
  const fs::path endpoint = utils::daemon_pipe_name(root);

  db::Connection ours({.path = root / ".zarn/index.db"});
  ours.execute("BEGIN IMMEDIATE");
  std::jthread writer([&] {
    call(endpoint,
         {{"tool", "save_observation"},
          {"params", {{"content", "Blocked marker noted"}}},
          {"session_id", "held"}},
         15s);
  });
  std::this_thread::sleep_for(500ms);  // the request reaches its write and waits for our lock

  const auto [took, status] = daemon.stop();
  ours.execute("ROLLBACK");
  EXPECT_LT(took, kStopBound) << daemon.log();
  EXPECT_EQ(status, 1) << daemon.log();
  EXPECT_THAT(daemon.log(),
              ::testing::HasSubstr("still waiting for the requests that the connections are answering"));
  // As after a kill, the process-id file stays, so the next start reconciles at once; the rest are gone.
  EXPECT_TRUE(fs::exists(root / ".zarn/daemon.pid"));
  EXPECT_FALSE(fs::exists(root / ".zarn/daemon.pipe"));
  EXPECT_FALSE(fs::exists(endpoint));
  EXPECT_FALSE(fs::exists(endpoint.string() + ".daemon"));
}

// Another indexer (a hook's checkout sync, say) holds the index lock while the main loop's sync of a new file
// and the reconcile of a rule change wait for it: the stop ends both waits, and the daemon ends in order.
TEST(DaemonStop, SigtermEndsItInOrderWhileItsSyncsWaitForAnotherIndexersLock) {
  GitRepo repo;
  fill(repo);
  const fs::path root = fs::canonical(repo.path());
  Daemon daemon(root, {});
  ASSERT_TRUE(daemon.ready()) << daemon.log();
  const std::optional<platform::FileLock> held = platform::FileLock::acquire(root / ".zarn/index.lock", 30s);
  ASSERT_TRUE(held);

  const auto logged = [&](std::string_view line) {
    return testing::eventually([&] { return daemon.log().find(line) != std::string::npos; }, 30s);
  };
  repo.write("src/new.py", "def added_while_locked():\n    return 1\n");
  ASSERT_TRUE(logged("already running on this workspace")) << daemon.log();
  // The main loop runs, so the rule poller has taken its first stamps.
  repo.write(".gitignore", "*.log\n");
  ASSERT_TRUE(logged("files out of sync with the index")) << daemon.log();

  const auto [took, status] = daemon.stop();
  EXPECT_LT(took, kStopBound) << daemon.log();
  EXPECT_EQ(status, 0) << daemon.log();
  EXPECT_FALSE(fs::exists(root / ".zarn/daemon.pid"));
}

}  // namespace
}  // namespace zarn
