#include "memory/usage_report.hpp"

#include <algorithm>
#include <limits>
#include <map>

#include "base/json.hpp"
#include "db/graph_db/stats.hpp"

namespace zarn::memory {
namespace {

constexpr int64_t kSecondsPerDay = 86'400;
constexpr int kMedian = 50;
constexpr int kTail = 95;

// now - days * 86400, held within the range of a stamp.
int64_t window_start(int64_t days, int64_t now) {
  int64_t span = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(days, kSecondsPerDay, &span) || __builtin_sub_overflow(now, span, &start)) {
    return days > 0 ? std::numeric_limits<int64_t>::min() : std::numeric_limits<int64_t>::max();
  }
  return start;
}

struct Call {
  std::string tool;
  int64_t duration_ms;
  int64_t created_at;
  bool failed;
};

std::vector<Call> read_calls(const db::GraphDb& db, int64_t since) {
  auto lease = db.connection();
  auto statement = lease
                       ->prepare(
                           "SELECT tool_name, COALESCE(duration_ms, 0), created_at, result_summary IS NULL "
                           "FROM tool_call_log WHERE created_at > ?")
                       .bind_all(since);
  std::vector<Call> calls;
  while (statement.step()) {
    calls.push_back(Call{std::string(statement.text_view(0)), statement.integer(1), statement.integer(2),
                         statement.integer(3) != 0});
  }
  return calls;
}

std::vector<UsageReport::ToolUsage> per_tool(const std::vector<Call>& calls) {
  std::map<std::string, std::pair<std::vector<int64_t>, int64_t>, std::less<>>
      by_tool;  // durations, failures
  for (const Call& call : calls) {
    auto& [durations, failures] = by_tool[call.tool];
    durations.push_back(call.duration_ms);
    failures += call.failed ? 1 : 0;
  }
  std::vector<UsageReport::ToolUsage> tools;
  for (auto& [tool, entry] : by_tool) {
    auto& [durations, failures] = entry;
    std::sort(durations.begin(), durations.end());
    tools.push_back({.tool = tool,
                     .calls = static_cast<int64_t>(durations.size()),
                     .failures = failures,
                     .median_ms = nearest_rank(durations, kMedian),
                     .p95_ms = nearest_rank(durations, kTail),
                     .max_ms = durations.back()});
  }
  std::stable_sort(tools.begin(), tools.end(),
                   [](const auto& a, const auto& b) { return a.calls > b.calls; });
  return tools;
}

std::vector<UsageReport::SlowCall> slowest(std::vector<Call> calls) {
  const size_t kept = std::min(calls.size(), kSlowestCalls);
  std::partial_sort(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(kept), calls.end(),
                    [](const Call& a, const Call& b) {
                      if (a.duration_ms != b.duration_ms) return a.duration_ms > b.duration_ms;
                      if (a.created_at != b.created_at) return a.created_at > b.created_at;
                      return a.tool < b.tool;
                    });
  std::vector<UsageReport::SlowCall> slow;
  for (size_t i = 0; i < kept; ++i)
    slow.push_back({calls[i].tool, calls[i].duration_ms, calls[i].created_at});
  return slow;
}

std::vector<UsageReport::KindCount> prompt_hint_kinds(const db::GraphDb& db, int64_t since) {
  auto lease = db.connection();
  auto statement =
      lease
          ->prepare(
              "SELECT kind, COUNT(*) FROM activity_log WHERE created_at > ? AND (agent IS NULL OR "
              "agent != 'manual-cli') GROUP BY kind ORDER BY kind")
          .bind_all(since);
  std::vector<UsageReport::KindCount> kinds;
  while (statement.step()) kinds.push_back({std::string(statement.text_view(0)), statement.integer(1)});
  return kinds;
}

}  // namespace

int64_t nearest_rank(const std::vector<int64_t>& sorted, int percent) {
  if (sorted.empty()) return 0;
  const size_t rank = (sorted.size() * static_cast<size_t>(percent) + 99) / 100;  // ceil(n * p / 100)
  return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

UsageReport build_usage_report(const db::GraphDb& db, int64_t days, int64_t now) {
  UsageReport report{.days = days, .since = window_start(days, now)};
  std::vector<Call> calls = read_calls(db, report.since);
  report.total_calls = static_cast<int64_t>(calls.size());
  report.tools = per_tool(calls);
  report.slowest = slowest(std::move(calls));
  report.prompt_hints = prompt_hint_kinds(db, report.since);
  const db::TokenSavingsReport savings = db::token_savings_stats(db, report.since, days, {}, now);
  report.savings = {savings.total_calls, savings.total_saved, savings.avg_pct};
  return report;
}

Json UsageReport::to_value() const {
  Json tool_rows = Json::array();
  for (const ToolUsage& t : tools) {
    tool_rows.push_back({{"tool", t.tool},
                         {"calls", t.calls},
                         {"failures", t.failures},
                         {"median_ms", t.median_ms},
                         {"p95_ms", t.p95_ms},
                         {"max_ms", t.max_ms}});
  }
  Json slow_rows = Json::array();
  for (const SlowCall& s : slowest) {
    slow_rows.push_back({{"tool", s.tool}, {"duration_ms", s.duration_ms}, {"created_at", s.created_at}});
  }
  Json kinds = Json::object();
  for (const KindCount& k : prompt_hints) kinds[k.kind] = k.count;
  return Json{
      {"days", days},
      {"since", since},
      {"total_calls", total_calls},
      {"tools", std::move(tool_rows)},
      {"slowest", std::move(slow_rows)},
      {"prompt_hint", std::move(kinds)},
      {"savings",
       {{"calls", savings.calls}, {"tokens_saved", savings.tokens_saved}, {"avg_pct", savings.avg_pct}}}};
}

}  // namespace zarn::memory
