#include "socket_server/tools/savings/court.hpp"

#include <cstdio>
#include <limits>
#include <map>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/stats.hpp"
#include "platform/system.hpp"

namespace zarn::socket_server::tools::savings {
namespace {

// Far beyond any real period, yet `days * 86400` stays well inside 64 bits either side of now.
constexpr int64_t kMaxPeriodDays = std::numeric_limits<int64_t>::max() / kSecondsPerDay / 4;

constexpr std::string_view kCourtMethod =
    "within-user randomized holdback; session outcomes from the agent's own transcripts (turns = distinct "
    "assistant messages; averages over sessions idle for settle_after_s — a session still in progress is "
    "counted as in_progress and left out of the averages, which would otherwise climb on every reading)";

constexpr std::string_view kVerdictQuery =
    "SELECT session_id, kind FROM activity_log WHERE created_at > ? AND session_id IS NOT NULL AND kind IN "
    "('hint','seed','holdback')";

}  // namespace

int64_t period_days(const Json& params, int64_t fallback) {
  if (!params.is_object()) return fallback;
  const auto it = params.find("days");
  if (it == params.end() || !it->is_number_integer()) return fallback;
  if (it->is_number_unsigned()) return std::min(it->get<uint64_t>(), uint64_t(kMaxPeriodDays));
  return std::clamp(it->get<int64_t>(), -kMaxPeriodDays, kMaxPeriodDays);
}

std::chrono::seconds settle_from_text(const std::optional<std::string>& text) {
  const std::optional<uint64_t> value = text ? text::parse_unsigned_decimal(*text) : std::nullopt;
  // chrono's seconds hold 63 bits; a larger number is out of range like an overflow.
  if (!value || *value > uint64_t(std::numeric_limits<int64_t>::max())) return kDefaultSettle;
  return std::chrono::seconds(int64_t(*value));
}

std::chrono::seconds court_settle_secs() {
  return settle_from_text(platform::get_env("ZARN_COURT_SETTLE_SECS"));
}

Json session_averages(const std::vector<SessionOutcome>& outcomes) {
  if (outcomes.empty()) return Json{{"sessions", 0}};
  SessionOutcome sum;
  uint64_t settled = 0;
  for (const SessionOutcome& outcome : outcomes) {
    if (!outcome.settled) continue;
    ++settled;
    sum.turns += outcome.turns;
    sum.output_tokens += outcome.output_tokens;
    sum.cache_read += outcome.cache_read;
    sum.cache_write += outcome.cache_write;
  }
  Json value{{"sessions", outcomes.size()}, {"settled", settled}, {"in_progress", outcomes.size() - settled}};
  if (settled > 0) {
    value["avg_turns"] = sum.turns / settled;
    value["avg_output_tokens"] = sum.output_tokens / settled;
    value["avg_cache_read"] = sum.cache_read / settled;
    value["avg_cache_write"] = sum.cache_write / settled;
  }
  return value;
}

std::vector<std::pair<std::string, bool>> session_verdicts(const db::GraphDb& db, int64_t since) {
  std::map<std::string, bool> verdicts;
  try {
    db::Lease connection = db.connection();
    db::Statement rows = connection->prepare(kVerdictQuery);
    rows.bind(1, since);
    while (rows.step()) verdicts[rows.text(0)] |= rows.text_view(1) != "holdback";
  } catch (const std::exception&) {
    return {};
  }
  return {verdicts.begin(), verdicts.end()};
}

Json court_value(const db::GraphDb& db, const SessionStores& stores, int64_t since) {
  const std::vector<std::pair<std::string, bool>> verdicts = session_verdicts(db, since);
  if (stores.trace) {
    const std::string dir = stores.transcript_dir ? stores.transcript_dir->string() : "none";
    std::fprintf(stderr, "[court] verdicts=%zu dir=%s\n", verdicts.size(), dir.c_str());
  }
  std::vector<SessionOutcome> served;
  std::vector<SessionOutcome> held;
  for (const auto& [session_id, was_served] : verdicts) {
    if (std::optional<SessionOutcome> outcome = read_session_outcome(stores, session_id, was_served)) {
      (was_served ? served : held).push_back(*outcome);
    }
  }
  return Json{{"served", session_averages(served)},
              {"held", session_averages(held)},
              {"settle_after_s", stores.settle.count()},
              {"method", kCourtMethod}};
}

Json token_savings_to_json(const db::TokenSavingsReport& report) {
  Json breakdown = Json::array();
  for (const auto& tool : report.breakdown) {
    breakdown.push_back({{"tool", tool.tool},
                         {"calls", tool.calls},
                         {"tokens_saved", tool.tokens_saved},
                         {"avg_pct", tool.avg_pct}});
  }
  Json trend = Json::array();
  for (const auto& day : report.daily_trend) {
    trend.push_back({{"date", day.date}, {"calls", day.calls}, {"tokens_saved", day.tokens_saved}});
  }
  return Json{{"period_days", report.period_days},  {"total_calls", report.total_calls},
              {"total_saved", report.total_saved},  {"avg_pct", report.avg_pct},
              {"breakdown", std::move(breakdown)},  {"daily_trend", std::move(trend)},
              {"period_label", report.period_label}};
}

}  // namespace zarn::socket_server::tools::savings
