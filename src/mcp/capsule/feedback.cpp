#include "mcp/capsule/feedback.hpp"

#include <fmt/core.h>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/log.hpp"
#include "base/text.hpp"

namespace zarn::mcp::capsule {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::mcp::capsule::feedback";

constexpr std::string_view kLatestRow =
    "SELECT rowid, intent, token_budget, tokens_used, pivot_count, supporting_count, created_at "
    "FROM capsule_feedback WHERE query_hash = ? AND created_at >= ? ORDER BY created_at DESC LIMIT 1";
constexpr std::string_view kRaiseFollowUps =
    "UPDATE capsule_feedback SET follow_up_queries = follow_up_queries + 1 WHERE rowid = ?";
constexpr std::string_view kInsertRow =
    "INSERT OR IGNORE INTO capsule_feedback (query_hash, intent, token_budget, tokens_used, pivot_count, "
    "supporting_count, follow_up_queries, created_at) VALUES (?, ?, ?, ?, ?, ?, 0, ?)";

// Runs `body` on the calling thread's connection with no busy wait, so that a write the index cannot take
// at once fails at once; the connection's own wait comes back afterwards.
template <typename Body>
void without_waiting(const db::GraphDb& db, std::string_view what, Body body) {
  if (db.read_only()) return;
  try {
    auto lease = db.connection();
    const auto wait = db.pool().options().connection.busy_timeout;
    lease->execute("PRAGMA busy_timeout = 0");
    try {
      body(*lease);
    } catch (const Error& e) {
      log::debug(kLogTarget, "Capsule feedback: {} skipped: {}", what, e.message());
    }
    lease->execute(fmt::format("PRAGMA busy_timeout = {}", wait.count()));
  } catch (const Error& e) {
    log::debug(kLogTarget, "Capsule feedback: {} skipped: {}", what, e.message());
  }
}

}  // namespace

std::string query_hash(std::string_view query) {
  return hash::blake3_hex(text::ascii_to_lower(text::trim(query)));
}

std::optional<FeedbackRow> note_follow_up(const db::GraphDb& db, std::string_view hash, int64_t now) {
  std::optional<FeedbackRow> earlier;
  without_waiting(db, "follow-up count", [&](db::Connection& connection) {
    auto latest = connection.prepare(kLatestRow).bind_all(hash, now - kFollowUpSeconds);
    if (!latest.step()) return;
    const int64_t rowid = latest.integer(0);
    earlier = FeedbackRow{.query_hash = std::string(hash),
                          .intent = latest.text(1),
                          .token_budget = static_cast<uint64_t>(std::max<int64_t>(latest.integer(2), 0)),
                          .tokens_used = static_cast<uint64_t>(std::max<int64_t>(latest.integer(3), 0)),
                          .pivot_count = static_cast<uint64_t>(std::max<int64_t>(latest.integer(4), 0)),
                          .supporting_count = static_cast<uint64_t>(std::max<int64_t>(latest.integer(5), 0)),
                          .created_at = latest.integer(6)};
    latest.reset();
    connection.prepare(kRaiseFollowUps).bind_all(rowid).run();
  });
  return earlier;
}

void record_feedback(const db::GraphDb& db, const FeedbackRow& row) {
  without_waiting(db, "row", [&](db::Connection& connection) {
    connection.prepare(kInsertRow)
        .bind_all(row.query_hash, row.intent, row.token_budget, row.tokens_used, row.pivot_count,
                  row.supporting_count, row.created_at)
        .run();
  });
}

}  // namespace zarn::mcp::capsule
