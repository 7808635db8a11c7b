#pragma once
// Folds an idle session into a summary: near-duplicate automatic observations merge, a one-line summary
// with its term map is stored on the session, which becomes 'compressed', and its tool-call observations
// go. The daemon's retention task calls it for each session idle for two hours; any thread.

#include <cstdint>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// Merges the session's 'auto' observations of the correlator that share a category and whose term maps are
// more similar than `kMergeSimilarity`: the later one keeps its text followed by " | Also: " and the
// earlier one's, as both stand after the merges before it, the higher confidence and the earlier one's
// links; the earlier one is deleted. All merges are one transaction; a failure rolls them all back and is
// dropped. Returns the number of merges.
int64_t consolidate_auto_observations(const db::GraphDb& db, std::string_view session_id);
inline constexpr float kMergeSimilarity = 0.85f;

// Consolidates, then stores the summary "Session: n observations (type:count, ...) | Files: ... | Key
// terms: ..." (at most `kSummaryFiles` short file names and the `kSummaryTerms` most frequent words),
// marks the session compressed and deletes its 'tool_call' observations. Returns the summary; a session
// without observations is only marked and gives "". Throws the `DbError` of the summary's statements.
std::string compress_session(const db::GraphDb& db, std::string_view session_id);
inline constexpr size_t kSummaryFiles = 10;
inline constexpr size_t kSummaryTerms = 20;

}  // namespace zarn::memory
