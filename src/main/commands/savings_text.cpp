// The texts of the savings ledger: counts, the court, the measured section and its Markdown export.

#include <fmt/core.h>

#include <chrono>
#include <limits>

#include "base/error.hpp"
#include "base/json.hpp"
#include "main/cli/table.hpp"
#include "main/commands/savings.hpp"

namespace zarn::main::commands {
namespace {

constexpr int64_t kThousand = 1'000;
constexpr int64_t kMillion = 1'000'000;
constexpr int64_t kSecondsPerDay = 86'400;
constexpr int64_t kFallbackSettleSeconds = 30 * 60;
constexpr int64_t kSessionsForVerdict = 5;
// 0000-01-01 and 9999-12-31: the dates a period line can write.
constexpr int64_t kFirstWritableSecond = -62'167'219'200;
constexpr int64_t kLastWritableSecond = 253'402'300'799;
constexpr std::string_view kRule = "─────────────────────────────────────────────────────────";

// A member that is a non-negative integer, else none.
std::optional<int64_t> count_member(const Json& object, std::string_view key) {
  if (!object.is_object()) return std::nullopt;
  auto it = object.find(key);
  if (it == object.end() || !it->is_number_integer()) return std::nullopt;
  if (it->is_number_unsigned())
    return static_cast<int64_t>(std::min<uint64_t>(it->get<uint64_t>(), INT64_MAX));
  const int64_t value = it->get<int64_t>();
  return value >= 0 ? std::optional(value) : std::nullopt;
}

int64_t count_or_zero(const Json& object, std::string_view key) {
  return count_member(object, key).value_or(0);
}

const Json& member_or_null(const Json& object, std::string_view key) {
  static const Json null;
  if (!object.is_object()) return null;
  auto it = object.find(key);
  return it == object.end() ? null : *it;
}

std::string json_text(const Json& object, std::string_view key) {
  return json::compact(member_or_null(object, key));
}

std::string utc_date(int64_t seconds) {
  if (seconds < kFirstWritableSecond || seconds > kLastWritableSecond) {
    throw Error::format("the savings period starts outside the calendar: {} seconds from 1970", seconds);
  }
  using namespace std::chrono;
  const year_month_day day{floor<days>(sys_seconds{seconds * 1s})};
  return fmt::format("{:04}-{:02}-{:02}", static_cast<int>(day.year()), static_cast<unsigned>(day.month()),
                     static_cast<unsigned>(day.day()));
}

}  // namespace

std::string compact_count(int64_t count) {
  if (count >= kMillion) return fmt::format("{:.1f}M", static_cast<double>(count) / kMillion);
  if (count >= kThousand) return fmt::format("{:.1f}K", static_cast<double>(count) / kThousand);
  return std::to_string(count);
}

std::string format_court_side_stats(const Json& side) {
  const int64_t sessions = count_or_zero(side, "sessions");
  const int64_t in_progress = count_or_zero(side, "in_progress");
  const int64_t settled =
      count_member(side, "settled").value_or(std::max<int64_t>(sessions - in_progress, 0));
  std::string text = fmt::format("{} session(s)", sessions);
  if (in_progress > 0) text += fmt::format(", {} in progress", in_progress);
  if (settled > 0 && count_member(side, "avg_turns")) {
    text += fmt::format(" - avg over {} settled: {} turns, {} output tok", settled,
                        json_text(side, "avg_turns"), json_text(side, "avg_output_tokens"));
  }
  return text;
}

std::string court_block(const Json& reply) {
  const Json& court = member_or_null(reply, "court");
  const Json& served = member_or_null(court, "served");
  const Json& held = member_or_null(court, "held");
  const int64_t served_sessions = count_or_zero(served, "sessions");
  const int64_t held_sessions = count_or_zero(held, "sessions");
  if (served_sessions + held_sessions == 0) return {};
  std::string text = "\n  MEASUREMENT COURT - your own randomized A/B (served vs held-out sessions)\n";
  text += fmt::format("    served: {}\n    held:   {}\n", format_court_side_stats(served),
                      format_court_side_stats(held));
  if (served_sessions < kSessionsForVerdict || held_sessions < kSessionsForVerdict) {
    text += "    (verdict needs at least 5 sessions per side - still accruing)\n";
  }
  const int64_t in_progress = count_or_zero(served, "in_progress") + count_or_zero(held, "in_progress");
  if (in_progress > 0) {
    const int64_t settle = count_member(court, "settle_after_s").value_or(kFallbackSettleSeconds);
    text += fmt::format(
        "    (averages count sessions idle for {}+ min; the {} still in progress would climb on every "
        "reading)\n",
        settle / 60, in_progress);
  }
  return text;
}

std::string measured_section(const db::TokenSavingsReport& report, std::string_view window) {
  std::string text = fmt::format("  MEASURED - per-call arithmetic ({})\n\n", window);
  text += fmt::format("  Total saved:   {:>10} tokens\n", compact_count(report.total_saved));
  text += fmt::format("  Avg saving:    {:>9.1f}%\n", report.avg_pct);
  text += fmt::format("  Total calls:   {:>10}\n", report.total_calls);
  if (!report.breakdown.empty()) {
    text +=
        fmt::format("\n  {:<24} {:>7} {:>14} {:>8}\n  {}\n", "Tool", "Calls", "Tokens Saved", "Avg %", kRule);
    for (const auto& tool : report.breakdown) {
      text += fmt::format("  {:<24} {:>7} {:>14} {:>7.1f}%\n", tool.tool, tool.calls,
                          compact_count(tool.tokens_saved), tool.avg_pct);
    }
  }
  return text;
}

std::string savings_markdown(const db::TokenSavingsReport& report, int64_t now) {
  int64_t span = 0;
  int64_t start = 0;
  if (__builtin_mul_overflow(report.period_days, kSecondsPerDay, &span) ||
      __builtin_sub_overflow(now, span, &start)) {
    throw Error::format("a period of {} days reaches outside the calendar", report.period_days);
  }
  std::string text = "# zarn Token Savings Report\n\n";
  text += fmt::format("**Period:** {} days ({} → {})\n", report.period_days, utc_date(start), utc_date(now));
  text += fmt::format("**Total tokens saved:** {}\n", compact_count(report.total_saved));
  text += fmt::format("**Average saving:** {:.1f}%\n", report.avg_pct);
  text += fmt::format("**Total calls:** {}\n\n", report.total_calls);
  if (!report.breakdown.empty()) {
    text +=
        "## Breakdown by Tool\n\n| Tool | Calls | Tokens Saved | Avg % "
        "|\n|------|-------|-------------|-------|\n";
    for (const auto& tool : report.breakdown) {
      text += fmt::format("| {} | {} | {} | {:.1f}% |\n", tool.tool, tool.calls,
                          compact_count(tool.tokens_saved), tool.avg_pct);
    }
    text += "\n";
  }
  if (!report.daily_trend.empty()) {
    text += "## Daily Trend\n\n| Date | Calls | Tokens Saved |\n|------|-------|-------------|\n";
    for (const auto& day : report.daily_trend) {
      text += fmt::format("| {} | {} | {} |\n", day.date, day.calls, compact_count(day.tokens_saved));
    }
    text += "\n";
  }
  return text + fmt::format("---\n*Generated by zarn v{}*\n", cli::kVersion);
}

}  // namespace zarn::main::commands
