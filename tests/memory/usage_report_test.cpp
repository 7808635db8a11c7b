#include "memory/usage_report.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"
#include "base/time.hpp"
#include "db/graph_db/stats.hpp"
#include "memory/tool_log.hpp"
#include "support/sandbox.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kDay = 86'400;

TEST(UsageReport, NearestRank) {
  const std::vector<int64_t> ten = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
  EXPECT_EQ(nearest_rank(ten, 50), 5);
  EXPECT_EQ(nearest_rank(ten, 95), 10);
  EXPECT_EQ(nearest_rank({7}, 50), 7);
  EXPECT_EQ(nearest_rank({}, 95), 0);
  std::vector<int64_t> hundred(100);
  for (int64_t i = 0; i < 100; ++i) hundred[static_cast<size_t>(i)] = i + 1;
  EXPECT_EQ(nearest_rank(hundred, 95), 95);
}

class UsageReportOfIndex : public ::testing::Test {
protected:
  void call(std::string tool, int64_t ms, bool failed, int64_t at) {
    insert_tool_call(db,
                     {.session_id = "s1",
                      .tool_name = std::move(tool),
                      .params_json = R"({"query":"secret plans"})",
                      .result_summary = failed ? std::nullopt : std::optional<std::string>("ok"),
                      .duration_ms = ms},
                     at);
  }

  zarn::testing::TempDir dir;
  db::GraphDb db = db::GraphDb::open(dir.path() / ".zarn/index.db");
  int64_t now = time::unix_seconds(time::SystemClock::now());
};

TEST_F(UsageReportOfIndex, SumsUpTheWindowsCallsAndDecisions) {
  for (int64_t ms : {10, 20, 30, 40}) call("search_memory", ms, false, now - kDay);
  call("search_memory", 500, true, now - 2 * kDay);
  call("get_skeleton", 900, false, now - 3);
  call("get_skeleton", 99'999, false, now - 40 * kDay);  // before the window
  for (std::string_view kind : {"seed", "hint", "hint", "silence"})
    db::log_activity(db, kind, "s1", std::nullopt);
  db::log_activity(db, "hint", "s2", std::string("manual-cli"));

  const UsageReport report = build_usage_report(db, 30, now);

  EXPECT_EQ(report.total_calls, 6);
  ASSERT_EQ(report.tools.size(), 2u);
  const auto& search = report.tools[0];
  EXPECT_EQ(search.tool, "search_memory");
  EXPECT_EQ(std::tie(search.calls, search.failures, search.median_ms, search.p95_ms, search.max_ms),
            std::make_tuple(5, 1, 30, 500, 500));
  EXPECT_EQ(report.tools[1].tool, "get_skeleton");
  EXPECT_EQ(report.tools[1].calls, 1);

  ASSERT_EQ(report.slowest.size(), 6u);
  EXPECT_EQ(report.slowest[0].tool, "get_skeleton");
  EXPECT_EQ(report.slowest[0].duration_ms, 900);
  EXPECT_EQ(report.slowest[1].duration_ms, 500);
  EXPECT_EQ(report.slowest[5].duration_ms, 10);

  const Json value = report.to_value();
  EXPECT_EQ(value["prompt_hint"], (Json{{"hint", 2}, {"seed", 1}, {"silence", 1}}));
  // A slow call is named by its tool and time only: its parameters may quote the user's code.
  EXPECT_EQ(value.dump().find("secret plans"), std::string::npos);
  EXPECT_EQ(value["slowest"][0],
            (Json{{"tool", "get_skeleton"}, {"duration_ms", 900}, {"created_at", now - 3}}));
}

TEST_F(UsageReportOfIndex, KeepsTheTenSlowest) {
  for (int64_t ms = 1; ms <= 25; ++ms) call("get_skeleton", ms, false, now - 10);
  const UsageReport report = build_usage_report(db, 1, now);
  ASSERT_EQ(report.slowest.size(), kSlowestCalls);
  EXPECT_EQ(report.slowest.front().duration_ms, 25);
  EXPECT_EQ(report.slowest.back().duration_ms, 16);
}

TEST_F(UsageReportOfIndex, AWindowBeyondTheCalendarTakesEveryRow) {
  call("get_skeleton", 5, false, now - 400 * kDay);
  EXPECT_EQ(build_usage_report(db, INT64_MAX, now).total_calls, 1);
  EXPECT_EQ(build_usage_report(db, 0, now).total_calls, 0);
}

}  // namespace
}  // namespace zarn::memory
