// Three kinds of evidence for the tokens zarn saves, side by side for one period: the measured per-call
// arithmetic, the prompt classifier's decisions, and the court of whole agent sessions. Never fails on a
// database error: a failed count is 0.

#include "base/json.hpp"
#include "db/graph_db/stats.hpp"
#include "socket_server/tools/savings/court.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr int64_t kDefaultDays = 7;

Json measured(const db::GraphDb& db, int64_t days, int64_t now) {
  db::TokenSavingsReport report;
  try {
    report = db::token_savings_stats(db, std::nullopt, days, "", now);
  } catch (const std::exception&) {
    report = {};
  }
  return Json{{"calls", report.total_calls},
              {"tokens_saved", report.total_saved},
              {"avg_pct", report.avg_pct},
              {"method", "per-call arithmetic: full-read baseline minus served"}};
}

Json activity(const db::GraphDb& db, int64_t days, int64_t now) {
  db::ActivityCounts counts;
  int64_t late = 0;
  try {
    counts = db::count_activity_by_kind(db, days, now);
  } catch (const std::exception&) {
    counts = {};
  }
  try {
    late = db::count_late_hints_since(db, days, now);
  } catch (const std::exception&) {
    late = 0;
  }
  return Json{{"prompts_analyzed", counts.prompts_analyzed},
              {"silences", counts.silences},
              {"hints_served", counts.hints_served},
              {"held_out", counts.held_out},
              {"late", late},
              {"method", "prompt classification against the index (hook-capable agents)"}};
}

}  // namespace

Json handle_savings_ledger(const ConnectionState& state, const Json& params,
                           const std::optional<std::string>&) {
  const int64_t days = savings::period_days(params, kDefaultDays);
  const ServedRepo& primary = state.primary();
  const time::SystemTime now = time::SystemClock::now();
  const int64_t now_s = time::unix_seconds(now);
  const savings::SessionStores stores =
      savings::SessionStores::from_environment(primary.root, now, savings::court_settle_secs());
  return Json{{"period_days", days},
              {"measured", measured(*primary.db, days, now_s)},
              {"activity", activity(*primary.db, days, now_s)},
              {"court", savings::court_value(*primary.db, stores, now_s - days * savings::kSecondsPerDay)}};
}

}  // namespace zarn::socket_server::tools
