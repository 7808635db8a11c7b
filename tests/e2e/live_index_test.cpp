// The index an agent reads stays whole while it is rebuilt, when a rebuild is cut short, and when its file
// is damaged: a daemon keeps answering from the last complete index, finishes what was left pending, and a
// damaged file is moved aside with the memory it holds.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/damaged_file.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;
using testing::ZarnResult;

constexpr int kModules = 600;
constexpr std::string_view kWatched = "pkg3/mod_3.py";
constexpr std::string_view kWatchedFqn = "pkg3/mod_3.py::f_3_2";

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

// Modules of six functions, each calling the one before it and the first of the module before: big enough
// that a full index takes a second or more.
struct Repository {
  Repository() {
    repo.write(".gitignore", ".zarn/\n");
    for (int i = 0; i < kModules; ++i) {
      std::string text = i == 0 ? "" : fmt::format("from mod_{} import f_{}_0\n\n", i - 1, i - 1);
      for (int f = 0; f < 6; ++f) {
        text += fmt::format("def f_{}_{}(x):\n    return {}(x) + 1\n\n", i, f,
                            f > 0   ? fmt::format("f_{}_{}", i, f - 1)
                            : i > 0 ? fmt::format("f_{}_0", i - 1)
                                    : "abs");
      }
      repo.write(fmt::format("pkg{}/mod_{}.py", i % 10, i), text);
    }
    repo.commit("start");
    root = fs::canonical(repo.path());
    const ZarnResult first = zarn({"index"}, root);
    EXPECT_EQ(first.status, 0) << first.err;
  }
  fs::path db() const { return root / ".zarn" / "index.db"; }
  int64_t count(std::string_view sql) const {
    db::GraphDb index = db::GraphDb::open_read_only(db());
    return index.connection()->prepare(sql).scalar_integer().value_or(-1);
  }

  testing::GitRepo repo;
  fs::path root;
};

// Its log lies outside the repository, whose watcher would otherwise see every line written.
struct Daemon {
  explicit Daemon(const fs::path& root)
      : child(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log_dir.path() / "daemon.log")),
        endpoint(utils::daemon_pipe_name(root)) {}
  ~Daemon() {
    ::kill(child.pid(), SIGTERM);
    child.wait(20s);
  }
  std::string log() const { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); }
  bool ready(const fs::path& root) const {
    return testing::eventually([&] { return fs::exists(root / ".zarn" / "healthy"); }, 60s) &&
           testing::eventually([&] { return protocol::daemon_reachable(endpoint); }, 20s);
  }
  testing::TempDir log_dir;
  platform::ChildProcess child;
  fs::path endpoint;
};

// The answer the agent would read: the symbols of the watched file and the impact of one of them; empty
// when either misses.
struct Answers {
  int asked = 0;
  std::vector<std::string> misses;
  void ask(const fs::path& endpoint) {
    ++asked;
    const std::optional<Json> symbols =
        protocol::daemon_call(endpoint, "get_file_symbols", Json{{"path", std::string(kWatched)}});
    if (!symbols || json::compact(*symbols).find("f_3_2") == std::string::npos) {
      misses.push_back("get_file_symbols: " + (symbols ? json::compact(*symbols) : "no answer"));
    }
    const std::optional<Json> impact =
        protocol::daemon_call(endpoint, "get_impact_graph", Json{{"symbol_fqn", std::string(kWatchedFqn)}});
    if (!impact || json::compact(*impact).find("not found") != std::string::npos) {
      misses.push_back("get_impact_graph: " + (impact ? json::compact(*impact) : "no answer"));
    }
  }
};

TEST(LiveIndex, ADaemonAnswersFromTheWholeIndexWhileAnotherProcessRebuildsIt) {
  Repository repository;
  Daemon daemon(repository.root);
  ASSERT_TRUE(daemon.ready(repository.root)) << daemon.log();
  Answers before;
  before.ask(daemon.endpoint);
  ASSERT_THAT(before.misses, ::testing::IsEmpty());

  std::atomic<bool> done{false};
  ZarnResult rebuild;
  std::jthread index([&] {
    rebuild = zarn({"index"}, repository.root);
    done = true;
  });
  Answers during;
  while (!done) {
    during.ask(daemon.endpoint);
    std::this_thread::sleep_for(25ms);
  }
  index.join();
  ASSERT_EQ(rebuild.status, 0) << rebuild.err;
  EXPECT_GE(during.asked, 5) << "the rebuild ended before the daemon was asked often enough to tell";
  EXPECT_THAT(during.misses, ::testing::IsEmpty()) << "of " << during.asked << " rounds";
}

// Kills a full index once it has begun to build beside the live one. False when it ended first.
bool kill_index_while_building(const fs::path& root) {
  platform::ChildProcess index = platform::ChildProcess::spawn({{ZARN_CORE_BINARY, "index"}, root});
  const bool building =
      testing::eventually([&] { return fs::exists(root / ".zarn" / "index.db.building"); }, 30s);
  if (building) std::this_thread::sleep_for(100ms);
  ::kill(index.pid(), SIGKILL);
  return building && index.wait(30s).signal == SIGKILL;
}

TEST(LiveIndex, AFullIndexKilledMidwayLeavesTheOldIndexAndADaemonFinishesIt) {
  Repository repository;
  const testing::IndexContent old = testing::read_index(repository.root);
  // A change that only the interrupted index would take in.
  repository.repo.write("pkg0/late.py", "def late_arrival():\n    return 1\n");
  if (!kill_index_while_building(repository.root)) GTEST_SKIP() << "the index ended before the kill";

  EXPECT_EQ(testing::read_index(repository.root), old);
  const ZarnResult status = zarn({"index", "--status"}, repository.root);
  EXPECT_THAT(status.out, HasSubstr("Pending: a full index did not finish"));

  // At start-up, before it serves, the daemon runs the full index left pending.
  Daemon daemon(repository.root);
  ASSERT_TRUE(daemon.ready(repository.root)) << daemon.log();
  EXPECT_EQ(repository.count("SELECT count(*) FROM nodes WHERE name = 'late_arrival'"), 1);
  EXPECT_THAT(zarn({"index", "--status"}, repository.root).out, ::testing::Not(HasSubstr("Pending")));
  EXPECT_EQ(testing::read_index(repository.root), testing::fresh_index_of(repository.root));
}

// The index after a recovery: rebuilt whole, the damaged file kept beside it, the observation carried.
void expect_recovered(const Repository& repository) {
  EXPECT_EQ(testing::index_integrity(repository.root), "ok");
  EXPECT_EQ(testing::read_index(repository.root), testing::fresh_index_of(repository.root));
  EXPECT_EQ(repository.count("SELECT count(*) FROM observations WHERE content = 'remember this'"), 1);
  std::vector<fs::path> aside;
  for (const fs::directory_entry& entry : fs::directory_iterator(repository.root / ".zarn")) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("index.db.corrupt-") && !name.ends_with("-wal")) aside.push_back(entry.path());
  }
  ASSERT_EQ(aside.size(), 1u) << ::testing::PrintToString(aside);
  EXPECT_GT(fs::file_size(aside.front()), 100'000u);
}

TEST(LiveIndex, ADamagedIndexIsMovedAsideAndRebuiltWithItsMemory) {
  struct Case {
    std::string_view name;
    std::function<void(const fs::path&)> damage;
    bool by_daemon;
  };
  const Case cases[] = {
      {"pages of nodes overwritten, index",
       [](const fs::path& db) { testing::overwrite_middle_pages(db, "nodes", 2); }, false},
      {"pages of nodes overwritten, daemon",
       [](const fs::path& db) { testing::overwrite_middle_pages(db, "nodes", 2); }, true},
      {"file cut short, daemon", [](const fs::path& db) { testing::truncate_file(db, 0.6); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Repository repository;
    {
      db::GraphDb index = db::GraphDb::connect(repository.db());
      index.connection()->execute(
          "INSERT INTO sessions (id, started_at, last_active_at) VALUES ('s', 1, 1);"
          "INSERT INTO observations (session_id, type, content, created_at) "
          "VALUES ('s', 'note', 'remember this', 1)");
    }
    c.damage(repository.db());
    if (c.by_daemon) {
      Daemon daemon(repository.root);
      ASSERT_TRUE(daemon.ready(repository.root)) << daemon.log();
      EXPECT_THAT(daemon.log(), HasSubstr("index.db.corrupt-"));
    } else {
      const ZarnResult index = zarn({"index"}, repository.root);
      ASSERT_EQ(index.status, 0) << index.err;
      EXPECT_THAT(index.out, HasSubstr("The index was damaged: moved it to "));
    }
    expect_recovered(repository);
  }
}

}  // namespace
}  // namespace zarn
