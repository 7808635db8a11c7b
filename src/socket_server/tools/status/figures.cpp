#include <cmath>

#include "base/json.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/stats.hpp"
#include "socket_server/tools/status/sections.hpp"

namespace zarn::socket_server::tools::status {
namespace {

constexpr int64_t kLedgerDays = 7;
constexpr int64_t kCapsuleWindowDays = 1;

constexpr std::string_view kResolutionCounts =
    "SELECT resolution, COUNT(*) FROM lsp_edges GROUP BY resolution";
constexpr std::string_view kKnownResolutions[] = {"call_hierarchy", "references", "definition_fallback"};

Json lsp_resolution(const db::GraphDb& db) {
  Json counts{{"call_hierarchy", 0}, {"references", 0}, {"definition_fallback", 0}, {"unknown", 0}};
  try {
    Json read = counts;
    db::Lease connection = db.connection();
    db::Statement rows = connection->prepare(kResolutionCounts);
    while (rows.step()) {
      const std::string resolution = rows.is_null(0) ? "" : rows.text(0);
      const bool known = std::find(std::begin(kKnownResolutions), std::end(kKnownResolutions), resolution) !=
                         std::end(kKnownResolutions);
      Json& slot = read[known ? resolution : "unknown"];
      slot = slot.get<int64_t>() + rows.integer(1);
    }
    return read;
  } catch (const std::exception&) {
    return counts;
  }
}

template <typename Read>
auto or_default(Read read) -> decltype(read()) {
  try {
    return read();
  } catch (const std::exception&) {
    return {};
  }
}

Json percent(double value) {
  return std::isfinite(value) ? Json(value) : Json(nullptr);
}

}  // namespace

void add_index_figures(Json& report, const db::GraphDb& db, int64_t now) {
  report["lsp_edges"] = or_default([&] { return db::count_lsp_edges(db); });
  report["lsp_resolution"] = lsp_resolution(db);

  const std::optional<db::TokenSavingsReport> day = or_default(
      [&] { return std::optional(db::token_savings_stats(db, std::nullopt, kCapsuleWindowDays, "", now)); });
  if (day && day->total_calls >= 1) {
    report["capsule_count"] = day->total_calls;
    report["capsule_tokens_saved"] = day->total_saved;
    report["capsule_saving_pct"] = percent(day->avg_pct);
  } else {
    report["capsule_count"] = or_default([&] { return db::count_capsules_since(db, now); }).capsule_count;
    report["capsule_tokens_saved"] = 0;
    report["capsule_saving_pct"] = 0.0;
  }

  const db::TokenSavingsReport week =
      or_default([&] { return db::token_savings_stats(db, std::nullopt, kLedgerDays, "", now); });
  const db::ActivityCounts activity =
      or_default([&] { return db::count_activity_by_kind(db, kLedgerDays, now); });
  report["ledger"] =
      Json{{"period_days", kLedgerDays},
           {"measured_calls", week.total_calls},
           {"measured_tokens_saved", week.total_saved},
           {"prompts_analyzed", activity.prompts_analyzed},
           {"silences", activity.silences},
           {"hints_served", activity.hints_served},
           {"late", or_default([&] { return db::count_late_hints_since(db, kLedgerDays, now); })}};
}

}  // namespace zarn::socket_server::tools::status
