// `zarn-core capsule` through the real program over a small indexed repository: the pivot's code as it
// stands in the file, in Markdown and JSON, test code only when the question names tests, an unknown
// format, and a repository without an index.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ZarnResult;

constexpr std::string_view kRenew =
    "def renew_session_token(session):\n"
    "    session.token = issue_token(session.user)\n"
    "    return session.token\n";

ZarnResult zarn(const fs::path& cwd, std::vector<std::string> args) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

class CapsuleCommand : public ::testing::Test {
protected:
  CapsuleCommand() {
    repo.write("auth/session.py", "import time\n\n" + std::string(kRenew));
    repo.write("web/login.py",
               "from auth.session import renew_session_token\n\ndef handle_login(s):\n"
               "    return renew_session_token(s)\n");
    repo.write("tests/test_session.py",
               "from auth.session import renew_session_token\n\ndef test_renew_session_token():\n"
               "    assert renew_session_token(make())\n");
    const ZarnResult r = zarn(repo.path(), {"index"});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ZarnResult capsule(std::vector<std::string> args) const {
    args.insert(args.begin(), "capsule");
    return zarn(repo.path(), std::move(args));
  }
  testing::GitRepo repo;
};

TEST_F(CapsuleCommand, MarkdownShowsThePivotsCodeAndWarnsThatItBuiltInProcess) {
  const ZarnResult r = capsule({"renew_session_token"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("### `auth/session.py:3-5`\n"));
  EXPECT_THAT(r.out, HasSubstr("```python\n" + std::string(kRenew) + "```\n"));
  EXPECT_THAT(r.out, HasSubstr("- `web/login.py` — "));
  EXPECT_THAT(r.out, Not(HasSubstr("tests/test_session.py")));
  EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << r.err;
}

TEST_F(CapsuleCommand, JsonCarriesTheBudgetAndTestsWhenTheQuestionNamesThem) {
  const ZarnResult r = capsule({"renew_session_token tests", "--format", "json", "--max-tokens", "900"});
  ASSERT_EQ(r.status, 0) << r.err;
  const Json value = json::parse(r.out);
  EXPECT_EQ(value["token_budget"]["total"], 900);
  EXPECT_LE(value["token_budget"]["used"].get<int64_t>(), 900);
  ASSERT_FALSE(value["pivots"].empty());
  EXPECT_THAT(r.out, HasSubstr("tests/test_session.py"));
  EXPECT_EQ(value["intent"], "explore");
}

TEST_F(CapsuleCommand, AnUnknownFormatIsAnError) {
  const ZarnResult r = capsule({"renew_session_token", "--format", "yaml"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("yaml"));
}

TEST_F(CapsuleCommand, TheRepositorysStemmingSwitchHoldsInProcess) {
  // "renewing" reaches renew_session_token only through its stem "renew".
  EXPECT_THAT(capsule({"renewing"}).out, HasSubstr("### `auth/session.py:3-5`"));
  repo.write(".zarn/zarn.toml", "query_stemming = false\n");
  const ZarnResult r = capsule({"renewing"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, Not(HasSubstr("auth/session.py")));
}

TEST_F(CapsuleCommand, ARunningDaemonAnswersInsteadOfTheIndexOnDisk) {
  testing::TempDir log_dir;
  platform::ChildProcess daemon = platform::ChildProcess::spawn(
      platform::Command{
          {ZARN_CORE_BINARY, "daemon", "--workspace", repo.path().string()}, repo.path(), {}, {}},
      log_dir.path() / "daemon.log");
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!fs::exists(repo.path() / ".zarn/healthy") && std::chrono::steady_clock::now() < until) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_TRUE(fs::exists(repo.path() / ".zarn/healthy"));
  // A function that only the daemon's index holds shows that the daemon answered.
  repo.write("auth/renewal.py", "def renew_session_later(session):\n    return session\n");
  ZarnResult r;
  for (int attempt = 0; attempt < 200; ++attempt) {
    r = capsule({"renew_session_later"});
    if (r.out.find("auth/renewal.py") != std::string::npos && r.err.empty()) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("### `auth/renewal.py:1-2`\n"));
  EXPECT_EQ(r.err, "") << "no in-process warning when the daemon answers";
  // The daemon's memory tip is for agents; a person at the command line gets none.
  EXPECT_THAT(r.out, Not(HasSubstr("memory tip")));
  const ZarnResult json = capsule({"renew_session_later", "--format", "json"});
  EXPECT_THAT(json.out, HasSubstr("auth/renewal.py"));
  EXPECT_THAT(json.out, Not(HasSubstr("_nudge")));
  platform::terminate(daemon.pid(), std::chrono::seconds(5));  // an orderly end removes its files
}

TEST(CapsuleCommandWithoutIndex, SaysToIndexAndCreatesNothing) {
  testing::TempDir dir;
  const ZarnResult r = zarn(dir.path(), {"capsule", "anything"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("zarn index"));
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn"));
}

}  // namespace
}  // namespace zarn
