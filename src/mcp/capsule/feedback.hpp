#pragma once
// The feedback the capsule builder keeps about its own answers: one row a capsule, and the count of the
// same question asked again soon after, which says that the capsule was not enough. Every write is best
// effort and never waits for a busy index: a capsule is never late for its bookkeeping. The builder's
// thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::mcp::capsule {

// A question asked again within this many seconds is a follow-up of the earlier capsule.
inline constexpr int64_t kFollowUpSeconds = 600;

struct FeedbackRow {
  std::string query_hash;
  std::string intent;
  uint64_t token_budget = 0;
  uint64_t tokens_used = 0;
  uint64_t pivot_count = 0;
  uint64_t supporting_count = 0;
  int64_t created_at = 0;
};

// The key of a question: the digest of its trimmed, ASCII-lower-cased text.
std::string query_hash(std::string_view query);

// The newest row of the same question younger than `kFollowUpSeconds`, after raising its follow-up count;
// none when there is none or the index is busy, read-only or failing.
std::optional<FeedbackRow> note_follow_up(const db::GraphDb& db, std::string_view hash, int64_t now);

// Stores the row; a busy, read-only or failing index drops it with a debug line.
void record_feedback(const db::GraphDb& db, const FeedbackRow& row);

}  // namespace zarn::mcp::capsule
