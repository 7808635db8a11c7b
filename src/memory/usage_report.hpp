#pragma once
// The usage ledger of a bug report, read from the index alone so that it works with no daemon: for each
// tool its calls, failures and times, the slowest calls (never their parameters, which may quote the
// user's code), the prompt hook's decisions by kind and the measured savings. Any thread.

#include <cstdint>
#include <string>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

struct UsageReport {
  struct ToolUsage {
    std::string tool;
    int64_t calls = 0;
    int64_t failures = 0;  // calls that ended with an error, which leave no result behind
    int64_t median_ms = 0;
    int64_t p95_ms = 0;
    int64_t max_ms = 0;
  };
  struct SlowCall {
    std::string tool;
    int64_t duration_ms = 0;
    int64_t created_at = 0;  // Unix seconds
  };
  struct KindCount {
    std::string kind;
    int64_t count = 0;
  };
  struct SavingsTotals {
    int64_t calls = 0;
    int64_t tokens_saved = 0;
    double avg_pct = 0.0;
  };

  int64_t days = 0;
  int64_t since = 0;  // rows created after this, Unix seconds
  int64_t total_calls = 0;
  std::vector<ToolUsage> tools;         // most called first, then by name
  std::vector<SlowCall> slowest;        // the ten longest, longest first
  std::vector<KindCount> prompt_hints;  // by kind name; rows of a person at the command line left out
  SavingsTotals savings;

  Json to_value() const;
};

inline constexpr size_t kSlowestCalls = 10;

// Over the rows created after now - days * 86400 (`now` in Unix seconds). Throws the database error.
UsageReport build_usage_report(const db::GraphDb& db, int64_t days, int64_t now);

// The nearest-rank percentile (`percent` in 1..100) of sorted values: the smallest value that at least
// that share of them does not exceed. 0 for no values.
int64_t nearest_rank(const std::vector<int64_t>& sorted, int percent);

}  // namespace zarn::memory
