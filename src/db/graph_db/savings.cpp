// The token-savings report.

#include "db/graph_db/stats.hpp"

namespace zarn::db {
namespace {

// The overall share of the budget left unused, from the sums rather than as a mean of the rows' shares.
constexpr std::string_view kAvgPct =
    "CASE WHEN SUM(tokens_budget) > 0\n"
    "THEN (1.0 - CAST(SUM(tokens_used) AS REAL) / CAST(SUM(tokens_budget) AS REAL)) * 100.0\n"
    "ELSE 0.0\n"
    "END AS avg_pct";

}  // namespace

TokenSavingsReport token_savings_stats(const GraphDb& db, std::optional<int64_t> cutoff, int64_t days,
                                       std::string period_label, int64_t now) {
  const int64_t after = cutoff.value_or(window_start(now, days));
  TokenSavingsReport report{.period_days = days, .period_label = std::move(period_label)};
  auto lease = db.connection();

  auto totals = lease
                    ->prepare(std::string("SELECT COUNT(*) AS total_calls,\n"
                                          "COALESCE(SUM(tokens_saved), 0) AS total_saved,\n")
                                  .append(kAvgPct)
                                  .append("\nFROM token_savings_log\nWHERE created_at > ?"))
                    .bind_all(after);
  if (totals.step()) {
    report.total_calls = totals.integer(totals.column_index("total_calls"));
    report.total_saved = std::max<int64_t>(0, totals.integer(totals.column_index("total_saved")));
    report.avg_pct = std::max(0.0, totals.real(totals.column_index("avg_pct")));
  }

  auto tools =
      lease
          ->prepare(std::string("SELECT tool_name, COUNT(*) AS calls,\n"
                                "COALESCE(SUM(tokens_saved), 0) AS tokens_saved,\n")
                        .append(kAvgPct)
                        .append("\nFROM token_savings_log\nWHERE created_at > ?\nGROUP BY tool_name\n"
                                "ORDER BY tokens_saved DESC, tool_name"))
          .bind_all(after);
  while (tools.step()) {
    report.breakdown.push_back(
        {tools.text(tools.column_index("tool_name")), tools.integer(tools.column_index("calls")),
         tools.integer(tools.column_index("tokens_saved")), tools.real(tools.column_index("avg_pct"))});
  }

  auto daily = lease
                   ->prepare(
                       "SELECT DATE(created_at, 'unixepoch') AS day,\n"
                       "COUNT(*) AS calls,\n"
                       "COALESCE(SUM(tokens_saved), 0) AS tokens_saved\n"
                       "FROM token_savings_log\nWHERE created_at > ?\nGROUP BY day\nORDER BY day DESC")
                   .bind_all(after);
  while (daily.step()) {
    report.daily_trend.push_back({daily.text(daily.column_index("day")),
                                  daily.integer(daily.column_index("calls")),
                                  daily.integer(daily.column_index("tokens_saved"))});
  }
  return report;
}

}  // namespace zarn::db
