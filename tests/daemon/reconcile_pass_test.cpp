#include "daemon/reconcile_pass.hpp"

#include <gtest/gtest.h>

#include "served_fixture.hpp"
#include "support/log_capture.hpp"

namespace zarn::daemon {
namespace {

using testing::LogCapture;
using testing::TempDir;
using Messages = std::vector<std::string>;

class ReconcilePassTest : public ::testing::Test {
protected:
  ReconcilePassTest() {
    dir.write("app.py", "def main():\n    return 1\n");
    repos = testing::served({{"app", dir.path(), testing::index_folder(dir.path())}});
  }
  fs::path marker() const { return dir.path() / ".zarn" / "healthy"; }

  TempDir dir;
  socket_server::SharedRepos repos;
  LogCapture logs;
};

TEST_F(ReconcilePassTest, RunsOnlyWhileTheMarkerExistsAndLogsOnlyWhatItChanged) {
  ReconcilePass pass(marker(), repos, 300);
  dir.write("new.py", "def fresh():\n    pass\n");
  pass.run();
  EXPECT_FALSE(testing::indexed(repos, "new.py"));
  EXPECT_TRUE(testing::daemon_messages(logs, log::Level::info).empty());

  dir.write(".zarn/healthy", "");
  pass.run();
  EXPECT_TRUE(testing::indexed(repos, "new.py"));
  EXPECT_EQ(testing::daemon_messages(logs, log::Level::info),
            Messages{"Reconciliation (app): 1 files brought back in sync"});
  logs.clear();
  pass.run();
  EXPECT_TRUE(testing::daemon_messages(logs, log::Level::info).empty());
}

// Warnings at failures 1 to 3 (the third says it throttles), then at every multiple of 3600 / period; a
// period above an hour warns every time. One success starts the count again.
TEST_F(ReconcilePassTest, RepeatedFailuresAreWarnedAboutAboutOnceAnHour) {
  struct Case {
    uint64_t period;
    std::vector<uint64_t> warned;
  };
  std::vector<uint64_t> every(25);
  for (uint64_t i = 0; i < every.size(); ++i) every[i] = i + 1;
  for (const Case& c : {Case{300, {1, 2, 3, 12, 24}}, Case{7200, every}}) {
    SCOPED_TRACE(c.period);
    const TempDir gone_parent;
    const fs::path gone = gone_parent.path() / "gone";
    dir.write(".zarn/healthy", "");
    repos->replace({{"app", dir.path(), repos->read().front().db},
                    {"gone", gone, testing::index_folder(gone_parent.path())}});
    ReconcilePass pass(marker(), repos, c.period);
    std::vector<uint64_t> warned;
    for (uint64_t n = 1; n <= 25; ++n) {
      logs.clear();
      pass.run();
      const Messages warnings = testing::daemon_messages(logs, log::Level::warn);
      if (warnings.empty()) continue;
      warned.push_back(n);
      EXPECT_TRUE(
          warnings.front().starts_with(fmt::format("Reconciliation (gone) failed ({} consecutive): ", n)));
      EXPECT_EQ(warnings.front().ends_with("further identical warnings throttled to ~1/hour"), n == 3);
    }
    EXPECT_EQ(warned, c.warned);
    EXPECT_FALSE(pass.failures().contains("app"));

    fs::create_directories(gone);
    pass.run();
    EXPECT_FALSE(pass.failures().contains("gone"));
  }
}

TEST_F(ReconcilePassTest, ASecondaryNestedInThePrimaryIsLeftToItsOwnPass) {
  const fs::path nested = dir.path() / "lib";
  dir.write("lib/util.py", "def helper():\n    pass\n");
  repos->replace({repos->read().front(), {"lib", nested, testing::index_folder(nested)}});
  dir.write(".zarn/healthy", "");
  dir.write("lib/more.py", "def more():\n    pass\n");
  ReconcilePass(marker(), repos, 300).run();
  EXPECT_FALSE(testing::indexed(repos, "lib/util.py"));
  EXPECT_FALSE(testing::indexed(repos, "lib/more.py"));
  EXPECT_TRUE(testing::indexed(repos, "more.py", 1));
}

}  // namespace
}  // namespace zarn::daemon
