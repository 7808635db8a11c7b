#include "daemon/rule_poller.hpp"

#include <gtest/gtest.h>

#include "served_fixture.hpp"
#include "support/log_capture.hpp"

namespace zarn::daemon {
namespace {

using testing::LogCapture;
using testing::TempDir;

constexpr std::string_view kRulesChanged =
    "Index rules changed (config/ignore) — reconciling served repos without restart";
constexpr std::string_view kWorkspaceChanged =
    "workspace.json changed — applying workspace update without restart";
constexpr std::string_view kRetry = "workspace repo(s) missing from served set — retrying attach";

class RulePollerTest : public ::testing::Test {
protected:
  RulePollerTest() {
    dir.write("app.py", "def main():\n    return 1\n");
    dir.write(".gitignore", "build/\n");
    repos = testing::served({{"app", dir.path(), testing::index_folder(dir.path())}});
  }
  fs::path workspace_file() const { return dir.path() / ".zarn" / "workspace.json"; }
  RulePoller make() {
    return RulePoller(dir.path(), workspace_file(), repos, [this] { ++hot_adds; });
  }
  size_t count(std::string_view message) const {
    const std::vector<std::string> infos = testing::daemon_messages(logs, log::Level::info);
    return std::count(infos.begin(), infos.end(), message);
  }

  TempDir dir;
  socket_server::SharedRepos repos;
  int hot_adds = 0;
  LogCapture logs;
};

// A new write time alone is a change; so are a rule file appearing and going. Each reconciles once, with the
// rules as they now stand.
TEST_F(RulePollerTest, AnEditedRuleFileReconcilesTheServedRepositories) {
  RulePoller poller = make();
  dir.write("ignored.py", "def skip():\n    pass\n");
  poller.tick();
  EXPECT_EQ(count(kRulesChanged), 0u);
  EXPECT_FALSE(testing::indexed(repos, "ignored.py"));

  fs::last_write_time(dir.path() / ".gitignore",
                      fs::last_write_time(dir.path() / ".gitignore") - std::chrono::hours(1));
  poller.tick();
  EXPECT_EQ(count(kRulesChanged), 1u);
  EXPECT_TRUE(testing::indexed(repos, "ignored.py"));

  dir.write(".zarnignore", "ignored.py\n");
  poller.tick();
  poller.tick();
  EXPECT_EQ(count(kRulesChanged), 2u);
  EXPECT_FALSE(testing::indexed(repos, "ignored.py"));

  fs::remove(dir.path() / ".zarnignore");
  poller.tick();
  EXPECT_EQ(count(kRulesChanged), 3u);
  EXPECT_TRUE(testing::indexed(repos, "ignored.py"));
  EXPECT_EQ(hot_adds, 0);
}

TEST_F(RulePollerTest, TheWorkspaceFileRunsTheHotAddWhenItChangesAndWhileARepositoryIsUnserved) {
  RulePoller poller = make();
  dir.write("svc/main.py", "def serve():\n    pass\n");
  dir.write(".zarn/workspace.json",
            R"({"name": "w", "repos": [{"alias": "root", "path": "."}, {"alias": "svc", "path": "svc"}]})");
  poller.tick();
  EXPECT_EQ(count(kWorkspaceChanged), 1u);
  EXPECT_EQ(hot_adds, 1);
  for (int n = 2; n <= 60; ++n) poller.tick();  // ticks 30 and 60 retry
  EXPECT_EQ(count(kRetry), 2u);
  EXPECT_EQ(hot_adds, 3);

  repos->update([&](std::vector<socket_server::ServedRepo>& served) {
    served.push_back({"svc", dir.path() / "svc", served.front().db});
  });
  for (int n = 61; n <= 90; ++n) poller.tick();  // the root itself never counts as missing
  EXPECT_EQ(hot_adds, 3);

  fs::remove(workspace_file());
  poller.tick();
  EXPECT_EQ(count(kWorkspaceChanged), 2u);
  EXPECT_EQ(hot_adds, 4);
}

// A repository that the workspace file places inside the primary is its own; a rule change reconciles the
// primary without it, even when the primary was indexed before the file listed it.
TEST_F(RulePollerTest, ARuleChangeLeavesNestedSecondariesOutOfThePrimary) {
  dir.write("svc/main.py", "def serve():\n    pass\n");
  repos = testing::served({{"app", dir.path(), testing::index_folder(dir.path())}});
  ASSERT_TRUE(testing::indexed(repos, "svc/main.py"));
  dir.write(".zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "svc", "path": "svc"}]})");
  RulePoller poller = make();
  dir.write(".zarnignore", "*.log\n");
  poller.tick();
  EXPECT_EQ(count(kRulesChanged), 1u);
  EXPECT_FALSE(testing::indexed(repos, "svc/main.py"));
  EXPECT_TRUE(testing::indexed(repos, "app.py"));
}

}  // namespace
}  // namespace zarn::daemon
