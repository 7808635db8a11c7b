#pragma once
// Turns the file changes that the daemon records, and the symbol differences that re-indexing finds in
// them, into 'auto' observations: which tool call most likely led to the change, what changed, a topic and
// links to the changed symbols. The daemon's correlation task runs one pass at a time; the other functions
// may be called from any thread.

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// Correlates the oldest `kChangesPerPass` uncorrelated changes, stamping observations `now` (Unix
// seconds); returns how many observations it made. A change is marked correlated once handled, also when
// it gives no observation; a change whose observation breaks a foreign key gets none. A failing read, the
// background session's upsert or any other failed insert ends the pass with its `DbError`, leaving that
// change for the next pass.
int64_t correlate_file_changes(const db::GraphDb& db, int64_t now);
inline constexpr int kChangesPerPass = 50;
// A tool call logged at most this long before a change (both ends included) may have caused it.
inline constexpr int64_t kCallWindowSeconds = 120;
// Changes that no session was active for belong to this session.
inline constexpr std::string_view kBackgroundSession = "background";

// Errors are dropped: the change is then read again by the next pass.
void mark_correlated(const db::GraphDb& db, int64_t file_change_id);

// The topic of an observation from its text and its symbols' names, by the first group with a word found
// in them: "testing", "security", "error_handling", "typing", "performance", "dependency", "refactor".
std::optional<std::string_view> categorize(std::string_view content, std::string_view symbol_fqns);

// Stores an observation of a repeated mistake ("anti_pattern", confidence 0.8), masked and with its term map
// as every observation. Throws `DbError`.
void insert_anti_pattern(const db::GraphDb& db, std::string_view session_id, std::string_view content,
                         std::string_view type, std::string_view source, int64_t created_at);

// Records the anti-patterns of session `session_id` as 'error' observations of 'auto_pattern' stamped `now`:
// each symbol that the session added and later removed, once a session (at most `kAntiPatternsPerKind`
// new ones a pass), and each file it changed `kThrashingChanges` times or more within the last
// `kThrashingWindowSeconds`, unless that file was reported within the window. Returns how many it wrote;
// throws the first `DbError`, keeping the observations before it.
uint64_t detect_anti_patterns(const db::GraphDb& db, std::string_view session_id, int64_t now);
inline constexpr int64_t kThrashingWindowSeconds = 300;
inline constexpr int64_t kThrashingChanges = 4;
inline constexpr int64_t kAntiPatternsPerKind = 10;

// Deletes the memory rows whose session, file change or observation is gone; returns how many. Throws the
// first `DbError`, keeping the deletions before it.
int64_t rebuild_observation_tables(const db::GraphDb& db);

// Foreign-key failures of the correlator's inserts since the last rebuild, in this process. The rebuild
// runs at `kFkErrorsBeforeRebuild`.
inline std::atomic<uint64_t> fk_error_count{0};
inline constexpr uint64_t kFkErrorsBeforeRebuild = 3;

}  // namespace zarn::memory
