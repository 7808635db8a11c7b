#include "db/graph_db/stats.hpp"

#include <gtest/gtest.h>

#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

constexpr int64_t kNow = 1'700'000'000;
constexpr int64_t kDay = 86'400;

void add_activity(const GraphDb& db, std::string_view kind, std::optional<std::string> agent, int64_t at) {
  db.connection()
      ->prepare("INSERT INTO activity_log (kind, agent, created_at) VALUES (?, ?, ?)")
      .bind_all(kind, agent, at)
      .run();
}

TEST_F(IndexTest, ActivityCountsLeaveOutManualUseAndOldRows) {
  EXPECT_EQ(count_activity_by_kind(db, 7, kNow), ActivityCounts{});
  for (auto kind : {"hint", "hint", "seed", "late", "silence", "holdback", "Hint", "hint "}) {
    add_activity(db, kind, std::nullopt, kNow - 10);
  }
  add_activity(db, "hint", "manual-cli", kNow - 10);
  add_activity(db, "hint", "claude", kNow - 7 * kDay);  // exactly at the cutoff
  add_activity(db, "late", "claude", kNow - 10);
  EXPECT_EQ(count_activity_by_kind(db, 7, kNow),
            (ActivityCounts{.prompts_analyzed = 7, .silences = 1, .hints_served = 3, .held_out = 1}));
  EXPECT_EQ(count_late_hints_since(db, 7, kNow), 2);
  log_activity(db, "silence", "s1", std::nullopt);
  EXPECT_EQ(count_activity_by_kind(db, 1).silences, 1);  // the row just logged, at the real now
}

TEST_F(IndexTest, SavingsComeFromTheSumsAndNeverGoNegative) {
  auto empty = token_savings_stats(db, std::nullopt, 7, "last week", kNow);
  EXPECT_EQ(empty.total_calls, 0);
  EXPECT_EQ(empty.avg_pct, 0.0);
  EXPECT_TRUE(empty.breakdown.empty() && empty.daily_trend.empty());
  auto add = [&](std::string_view tool, int64_t budget, int64_t used, int64_t at) {
    db.connection()
        ->prepare(
            "INSERT INTO token_savings_log (tool_name, tokens_budget, tokens_used, tokens_saved, saving_pct, "
            "created_at) VALUES (?, ?, ?, ?, 0, ?)")
        .bind_all(tool, budget, used, budget - used, at)
        .run();
  };
  add("search", 1000, 500, kNow - 10);
  add("search", 3000, 500, kNow - kDay - 10);
  auto report = token_savings_stats(db, std::nullopt, 7, "last week", kNow);
  EXPECT_EQ(report.total_calls, 2);
  EXPECT_EQ(report.total_saved, 3000);
  EXPECT_DOUBLE_EQ(report.avg_pct, 75.0);
  EXPECT_EQ(report.period_label, "last week");
  ASSERT_EQ(report.daily_trend.size(), 2u);
  EXPECT_EQ(report.daily_trend[0].date, "2023-11-14");
  add("context", 100, 5000, kNow - 5);
  report = token_savings_stats(db, kNow - 100, 7, "", kNow);
  EXPECT_EQ(report.total_saved, 0);
  EXPECT_EQ(report.avg_pct, 0.0);
  ASSERT_EQ(report.breakdown.size(), 2u);
  EXPECT_EQ(report.breakdown[0].tool, "search");
  EXPECT_LT(report.breakdown[1].avg_pct, 0.0);
}

TEST_F(IndexTest, StatisticsAreCachedUntilAWriteClearsThem) {
  EXPECT_EQ(get_stats(db), IndexStats{});
  exec(db,
       "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES ('a.rs', 'h', "
       "42, 0)");
  EXPECT_EQ(read_stats(db).file_count, 0);  // fresh cache, no writer cleared it
  db.clear_stats_cache();
  const IndexStats stats = read_stats(db);
  EXPECT_EQ(stats.file_count, 1);
  EXPECT_EQ(stats.last_indexed_at, 42);
  EXPECT_EQ(count_capsules_since(db, kNow).capsule_count, 0);
}

}  // namespace
}  // namespace zarn::db::testing
