// The reporting commands through the real program: `savings` and `usage-report` over an index with logged
// calls, and `daemons` over the per-user registry.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "base/time.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::HasSubstr;
using ::testing::Not;
using testing::ZarnResult;

class Reports : public ::testing::Test {
protected:
  Reports() {
    repo.write("app.py", "def serve():\n    return 1\n");
    EXPECT_EQ(zarn({"index"}).status, 0);
  }
  ZarnResult zarn(std::vector<std::string> args) const {
    return testing::zarn_run({.args = std::move(args), .cwd = repo.path()});
  }
  // Calls as the daemon logs them: one saving and one tool call a row.
  void log_calls() const {
    const db::GraphDb db = db::GraphDb::open(repo.path() / ".zarn/index.db");
    const int64_t now = time::unix_seconds(time::SystemClock::now());
    for (int64_t saved : {1'000, 500}) {
      db.connection()
          ->prepare(
              "INSERT INTO token_savings_log (tool_name, tokens_budget, tokens_used, tokens_saved, "
              "saving_pct, "
              "session_id, created_at) VALUES ('get_skeleton', ?, 0, ?, 100.0, 's', ?)")
          .bind_all(saved, saved, now - 60)
          .run();
      db.connection()
          ->prepare(
              "INSERT INTO tool_call_log (session_id, tool_name, params_json, result_summary, duration_ms, "
              "created_at) VALUES ('s', 'get_skeleton', '{\"file\":\"app.py\"}', 'ok', ?, ?)")
          .bind_all(saved / 10, now - 60)
          .run();
    }
  }

  testing::GitRepo repo;
};

TEST_F(Reports, SavingsWithoutCallsStopsAfterTheActivity) {
  const ZarnResult r = zarn({"savings", "--days", "7", "--export"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "\n  zarn Savings Ledger (last 7 days)\n\n"
            "  ACTIVITY - prompt classification against the index\n"
            "    no classified prompts in this window (prompt classification needs a hook-capable agent; "
            "measured tool-call savings appear here when calls happen)\n\n");
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn/token-savings-report.md"));
}

TEST(SavingsCommand, AnIndexThatCannotBeOpenedIsSaidOnce) {
  testing::TempDir repo;
  fs::create_directories(repo.path() / ".git");
  repo.write(".zarn/index.db", "not a database");
  const ZarnResult r = testing::zarn_run({.args = {"savings"}, .cwd = repo.path()});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  const std::string named = "Cannot open DB at " + fs::canonical(repo.path()).string() + "/.zarn/index.db";
  EXPECT_THAT(r.err, ::testing::StartsWith("Error: " + named + "\n"));
  EXPECT_EQ(r.err.find(named), r.err.rfind(named)) << r.err;
}

TEST_F(Reports, SavingsMeasuresAndExports) {
  log_calls();
  const ZarnResult r = zarn({"savings", "--label", "today", "--export"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_THAT(r.out, HasSubstr("  zarn Savings Ledger (today)\n"));
  EXPECT_THAT(r.out,
              HasSubstr("  MEASURED - per-call arithmetic (today)\n\n  Total saved:         1.5K tokens\n"));
  EXPECT_THAT(r.out, HasSubstr("  get_skeleton                   2           1.5K   100.0%\n"));
  const fs::path exported = fs::canonical(repo.path()) / ".zarn/token-savings-report.md";
  EXPECT_THAT(r.out, HasSubstr("  Report exported to " + exported.string() + "\n\n"));
  EXPECT_THAT(platform::read_file(exported).value_or(""),
              ::testing::StartsWith("# zarn Token Savings Report\n"));
}

TEST_F(Reports, UsageReportInBothForms) {
  log_calls();
  const ZarnResult json_form = zarn({"usage-report", "--json"});
  ASSERT_EQ(json_form.status, 0) << json_form.err;
  const Json report = json::parse(json_form.out);
  EXPECT_EQ(report["total_calls"], 2);
  EXPECT_EQ(report["tools"][0], (Json{{"tool", "get_skeleton"},
                                      {"calls", 2},
                                      {"failures", 0},
                                      {"median_ms", 50},
                                      {"p95_ms", 100},
                                      {"max_ms", 100}}));
  EXPECT_EQ(report["savings"]["tokens_saved"], 1500);
  EXPECT_THAT(json_form.out, Not(HasSubstr("app.py")));

  const ZarnResult markdown = zarn({"usage-report", "--days", "3"});
  EXPECT_EQ(markdown.status, 0) << markdown.err;
  EXPECT_THAT(markdown.out, HasSubstr("# zarn usage report (last 3 days)\n"));
  EXPECT_THAT(markdown.out, HasSubstr("| get_skeleton | 2 | 0 | 50 | 100 | 100 |\n"));
  EXPECT_THAT(markdown.out, HasSubstr("No prompt_hint decisions in this window."));
}

TEST(DaemonsCommand, ListsTheRegistryOfTheHome) {
  testing::TempDir home;
  home.write(".zarn/daemons.json", R"({"/w/gone": "/nonexistent/zarn-00000000.sock", "/w/odd": 7})");
  const ZarnResult r =
      testing::zarn_run({.args = {"daemons", "--json"}, .env = {{"ZARN_HOME", home.path().string()}}});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(r.out), (Json{{"daemons",
                                       {{{"workspace", "/w/gone"},
                                         {"socket", "/nonexistent/zarn-00000000.sock"},
                                         {"alive", false},
                                         {"stats_available", false}}}},
                                      {"live", 0}}));
}

}  // namespace
}  // namespace zarn
