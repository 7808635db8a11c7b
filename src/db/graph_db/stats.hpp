#pragma once
// What the index reports about itself: its size (`IndexStats`, cached on the handle for 3 seconds), the
// activity ledger of prompt decisions, recent capsule use and the measured token savings. Look-backs of d
// days count rows created strictly after now - d * 86400; `now` is Unix seconds. Any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {

inline constexpr auto kStatsFreshness = std::chrono::seconds(3);

// "3 files, 40 nodes, 120 edges, 2 folder imports", for people.
std::string counts_text(const IndexStats& stats);

// Activity rows of the agent "manual-cli" (a person at the command line) never count; rows with no agent do.
struct ActivityCounts {
  int64_t prompts_analyzed = 0;  // all four below, and "late" rows
  int64_t silences = 0;          // "silence"
  int64_t hints_served = 0;      // "hint" and "seed"
  int64_t held_out = 0;          // "holdback"

  bool operator==(const ActivityCounts&) const = default;
};

struct CapsuleStats {
  int64_t capsule_count = 0;  // built in the last 24 hours
  int64_t tokens = 0;         // not measured: always 0
  double percent = 0.0;       // not measured: always 0
};

// The token-savings report. The record of the reports, filled here since the index holds its figures.
struct TokenSavingsReport {
  struct ToolSavings {
    std::string tool;
    int64_t calls;
    int64_t tokens_saved;
    double avg_pct;
  };
  struct DaySavings {
    std::string date;  // year-month-day, UTC
    int64_t calls;
    int64_t tokens_saved;
  };
  int64_t period_days = 0;
  int64_t total_calls = 0;
  int64_t total_saved = 0;              // never below 0
  double avg_pct = 0.0;                 // share of the budget left unused, in percent; never below 0
  std::vector<ToolSavings> breakdown;   // most saved first
  std::vector<DaySavings> daily_trend;  // newest day first
  std::string period_label;
};

void log_activity(const GraphDb& db, std::string_view kind, const std::optional<std::string>& session_id,
                  const std::optional<std::string>& agent);
// `now` less `days` days, in Unix seconds; a window longer than the clock can count starts at the beginning
// (or, for a negative length, the end) of time.
int64_t window_start(int64_t now, int64_t days);

ActivityCounts count_activity_by_kind(const GraphDb& db, int64_t days, int64_t now = unix_now());
int64_t count_late_hints_since(const GraphDb& db, int64_t days, int64_t now = unix_now());
CapsuleStats count_capsules_since(const GraphDb& db, int64_t now = unix_now());
// Over the rows after `cutoff`, or after now - days * 86400 without one.
TokenSavingsReport token_savings_stats(const GraphDb& db, std::optional<int64_t> cutoff, int64_t days,
                                       std::string period_label, int64_t now = unix_now());

// Counts afresh and stores the result in the handle's cache.
IndexStats get_stats(const GraphDb& db);
// The cached statistics while younger than 3 seconds, else `get_stats`.
IndexStats read_stats(const GraphDb& db);

}  // namespace zarn::db
