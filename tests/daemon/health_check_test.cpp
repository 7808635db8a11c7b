#include "daemon/health_check.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include <fstream>

#include "db/graph_db/maintenance.hpp"
#include "db/sqlite/connection.hpp"
#include "served_fixture.hpp"
#include "support/damaged_file.hpp"
#include "support/log_capture.hpp"

namespace zarn::daemon {
namespace {

using namespace std::chrono_literals;
using testing::LogCapture;
using testing::TempDir;
using Messages = std::vector<std::string>;

constexpr std::string_view kStart = "Starting auto-recovery: moving the corrupt DB aside and reindexing";
constexpr std::string_view kDone = "Auto-recovery complete, index rebuilt and DB swapped";

class HealthCheckTest : public ::testing::Test {
protected:
  HealthCheckTest() {
    dir.write("app.py", "def main():\n    return 1\n");
    dir.write("secrets.py", "TOKEN = 'x'\n");
    repos = testing::served({{"app", root(), testing::index_folder(root())}});
  }
  const fs::path& root() const { return dir.path(); }
  fs::path db_path() const { return root() / ".zarn" / "index.db"; }
  fs::path marker() const { return root() / ".zarn" / "healthy"; }
  HealthCheck make() {
    return HealthCheck({root(), db_path(), marker(), repos, [this] { ++swaps; }, {}});
  }
  Messages messages(log::Level level) const { return testing::daemon_messages(logs, level); }

  TempDir dir;
  socket_server::SharedRepos repos;
  int swaps = 0;
  LogCapture logs;
  const time::Instant t0 = time::SteadyClock::now();
};

TEST_F(HealthCheckTest, AHealthyIndexKeepsTheMarkerAndARemovedOneComesBack) {
  HealthCheck check = make();
  check.check(t0);
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(messages(log::Level::info), Messages{"DB healthy but marker missing, restoring .zarn/healthy"});
  logs.clear();
  check.check(t0 + 30s);
  EXPECT_TRUE(messages(log::Level::info).empty() && messages(log::Level::warn).empty());
  EXPECT_EQ(fs::file_size(marker()), 0u);
}

// A database gone, or overwritten with something that is no database, is rebuilt in the same tick under the
// repository's rules, and the next tick reports the end of the failures.
TEST_F(HealthCheckTest, AVanishedOrDamagedIndexIsRebuiltAndSwappedIn) {
  for (const bool remove : {true, false}) {
    SCOPED_TRACE(remove ? "deleted" : "overwritten");
    HealthCheck check = make();
    check.check(t0);
    const auto before = repos->read().front().db;
    if (remove) {
      fs::remove(db_path());
    } else {
      db::checkpoint_truncate(*before);  // the write-ahead log no longer masks the file
      std::ofstream(db_path(), std::ios::trunc) << std::string(8192, 'x');
    }
    swaps = 0;
    logs.clear();
    check.check(t0 + 30s);
    EXPECT_NE(repos->read().front().db, before);
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(testing::indexed(repos, "app.py"));
    EXPECT_FALSE(testing::indexed(repos, "secrets.py"));
    const Messages warnings = messages(log::Level::warn);
    ASSERT_EQ(warnings.size(), 2u);
    EXPECT_EQ(warnings[0], remove ? "DB health check failed (file_exists=false, health=Inaccessible), "
                                    "removing healthy marker"
                                  : "DB health check failed (file_exists=true, health=Corrupt), removing "
                                    "healthy marker");
    EXPECT_EQ(warnings[1], kStart);
    EXPECT_EQ(messages(log::Level::info), Messages{std::string(kDone)});
    logs.clear();
    check.check(t0 + 60s);
    EXPECT_EQ(messages(log::Level::info), Messages{"DB healthy again after 30s of failed checks"});
    EXPECT_EQ(check.state().recovery_attempts, 0u);
  }
}

TEST_F(HealthCheckTest, TheCoolDownDoublesAndASuccessKeepsTheLastRecoveryTime) {
  EXPECT_EQ(recovery_cooldown(0), 300s);
  EXPECT_EQ(recovery_cooldown(1), 600s);
  EXPECT_EQ(recovery_cooldown(3), 2400s);
  EXPECT_EQ(recovery_cooldown(4), 3600s);
  EXPECT_EQ(recovery_cooldown(9), 3600s);

  HealthCheck check = make();
  fs::remove(db_path());
  check.check(t0);  // recovers at once
  check.check(t0 + 30s);
  fs::remove(db_path());
  logs.clear();
  check.check(t0 + 300s);  // not strictly more than 300 s after the last recovery began
  EXPECT_EQ(messages(log::Level::warn).size(), 1u);
  EXPECT_FALSE(fs::exists(marker()));
  check.check(t0 + 301s);
  EXPECT_TRUE(fs::exists(marker()));
  EXPECT_EQ(check.state().recovery_attempts, 1u);
}

// Only the first three failures of a run always warn; then one every 600 s, here the 23rd check. Nothing is
// ever deleted for a database that is there but cannot be read.
TEST_F(HealthCheckTest, AnUnreadableIndexIsReportedAndNeverDeleted) {
  HealthCheck check = make();
  check.check(t0);
  fs::remove(db_path());
  fs::create_directory(db_path());  // there, but no database can be opened on it
  std::vector<int> warned;
  for (int n = 1; n <= 25; ++n) {
    logs.clear();
    check.check(t0 + 30s * n);
    if (!messages(log::Level::warn).empty()) warned.push_back(n);
  }
  EXPECT_EQ(warned, (std::vector<int>{1, 2, 3, 23}));
  EXPECT_TRUE(fs::is_directory(db_path()));
  EXPECT_FALSE(fs::exists(marker()));
  EXPECT_FALSE(check.state().last_recovery_at);
  EXPECT_EQ(swaps, 0);
  fs::remove(db_path());  // now gone: damage, rebuilt at once, within the warnings' quiet time
  logs.clear();
  check.check(t0 + 30s * 26);
  EXPECT_EQ(messages(log::Level::warn), Messages{std::string(kStart)});
  EXPECT_TRUE(fs::exists(marker()));
}

// A database renamed over the served one is taken up: the old handle still reads the unlinked file.
TEST_F(HealthCheckTest, AnIndexReplacedOnDiskIsReopened) {
  HealthCheck check = make();
  check.check(t0);
  TempDir other;
  other.write("other.py", "def other():\n    pass\n");
  testing::index_folder(other.path())->close();
  db::checkpoint_truncate(*repos->read().front().db);  // nothing of the old file is left in its log
  fs::rename(other.path() / ".zarn" / "index.db", db_path());
  logs.clear();
  check.check(t0 + 30s);
  EXPECT_EQ(swaps, 1);
  EXPECT_TRUE(testing::indexed(repos, "other.py"));
  EXPECT_EQ(messages(log::Level::warn), Messages{"The index file was replaced on disk — reopening it"});
  check.check(t0 + 60s);
  EXPECT_EQ(swaps, 1);
}

// Damage in the middle of `nodes` passes the cheap reads of most checks; the check after any query of the
// process met it reads every page, as does the first check of each long period.
TEST_F(HealthCheckTest, DamageDeepInsideIsFoundAfterAQueryMeetsItOrAtTheLongPeriod) {
  std::string module;
  for (int f = 0; f < 20; ++f) module += fmt::format("def handler_{}(request):\n    return request\n\n", f);
  for (int i = 0; i < 60; ++i) dir.write(fmt::format("pkg/m{}.py", i), module);
  for (const bool query_meets_it : {true, false}) {
    SCOPED_TRACE(query_meets_it ? "a query met it" : "the long period");
    repos = testing::served({{"app", root(), testing::index_folder(root())}});
    HealthCheck check = make();
    check.check(t0);
    testing::overwrite_middle_pages(db_path(), "nodes", 2);
    logs.clear();
    check.check(t0 + 30s);
    EXPECT_TRUE(messages(log::Level::warn).empty());
    if (query_meets_it) {
      db::Connection reader(db::ConnectionOptions{.path = db_path(), .create = false});
      EXPECT_THROW(reader.prepare("SELECT sum(length(name)) FROM nodes NOT INDEXED").step(), Error);
    }
    swaps = 0;
    check.check(query_meets_it ? t0 + 60s : t0 + 30s + kFullHealthCheckPeriod);
    EXPECT_EQ(swaps, 1);
    EXPECT_TRUE(fs::exists(marker()));
    EXPECT_TRUE(testing::indexed(repos, "pkg/m7.py"));
  }
}

}  // namespace
}  // namespace zarn::daemon
