#pragma once
// Finds the observations of agent memory that matter for a question, for the memory tools, the capsules
// and the pipeline's memory step, and says why each one was found. Reads only; any thread.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

struct MemorySearchOptions {
  std::optional<std::string> session_filter;  // only this session's observations, compared exactly
  std::optional<uint32_t> time_range_days;    // only those younger than this; none: any age
  bool include_stale = true;
};

struct MemoryHit {
  int64_t id = 0;
  std::string session_id;
  std::string content;
  std::string obs_type;
  std::string why;
  int64_t created_at = 0;
  float score = 0;  // higher is better; a stale hit's can be negative
  bool stale = false;

  bool operator==(const MemoryHit&) const = default;
};

// At most `limit` observations other than tool calls, best first (equal scores in candidate order), for the
// searched part of the question (`utils::searched_part`). A question with words takes its candidates from the
// full-text index, the best `kMinCandidates` or five times `limit`, whichever is more; an empty one takes the
// newest. The filters of `options` narrow the candidates before that cut. A question of only blanks or
// punctuation finds nothing.
//
// Each candidate scores 0.35 keyword + 0.25 similarity + 0.2 recency + 0.15 graph, less 0.3 when stale:
// keyword is its full-text rank over the best rank among the candidates (1 for the best match); similarity
// the cosine of the term maps of question and observation; recency e^(-age / 168 h), `now` in Unix
// seconds; graph the share of its linked nodes that are among `context_ids`. Throws the `DbError` of the
// candidate query.
std::vector<MemoryHit> search_observations(const db::GraphDb& db, std::string_view query,
                                           const std::vector<std::string>& context_ids,
                                           const MemorySearchOptions& options, size_t limit, int64_t now);
inline constexpr size_t kMinCandidates = 50;

}  // namespace zarn::memory
