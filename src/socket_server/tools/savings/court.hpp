#pragma once
// The ledger's evidence: the measured per-call savings, the prompt classifier's decisions, and the court,
// which compares whole agent sessions that the prompt hint oriented with those its randomized holdback left
// alone. Only reads the index and the agents' records. Any thread.

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "base/time.hpp"
#include "socket_server/tools/savings/session_outcome.hpp"

namespace zarn::db {
class GraphDb;
struct TokenSavingsReport;
}  // namespace zarn::db

namespace zarn::socket_server::tools::savings {

inline constexpr std::chrono::seconds kDefaultSettle{1800};
inline constexpr int64_t kSecondsPerDay = 86'400;

// The `days` parameter: any integer as given (held within a range that keeps instants computable), else
// `fallback`.
int64_t period_days(const Json& params, int64_t fallback);

// `ZARN_COURT_SETTLE_SECS` read as an unsigned decimal number with an optional '+'; 1800 otherwise.
std::chrono::seconds settle_from_text(const std::optional<std::string>& text);
std::chrono::seconds court_settle_secs();

// {"sessions": 0} when empty; else the counts, and the averages (rounded down) of the settled sessions.
Json session_averages(const std::vector<SessionOutcome>& outcomes);

// Session id -> whether any prompt decision of the period served it; empty when the query fails.
std::vector<std::pair<std::string, bool>> session_verdicts(const db::GraphDb& db, int64_t since);

// The court's object for the period after `since`; never fails.
Json court_value(const db::GraphDb& db, const SessionStores& stores, int64_t since);

// The token-savings report's JSON form.
Json token_savings_to_json(const db::TokenSavingsReport& report);

}  // namespace zarn::socket_server::tools::savings
