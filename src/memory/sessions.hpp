#pragma once
// Agent sessions, kept in the index database beside the rest of agent memory: every tool call keeps its
// session's row current, file changes and anti-patterns are credited to the session active last, and
// sessions that ended long ago expire. Any thread; the statements join the calling thread's open
// `Transaction`.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// The id of the correlator's own session, which owns what no agent session claims.
inline constexpr std::string_view kBackgroundSessionId = "background";

// An 'active' session idle for longer than this is compressed into its summary.
inline constexpr int64_t kSessionIdleSeconds = 7200;
// Compressed sessions, tool-call log rows and file changes older than this are deleted.
inline constexpr int64_t kRetentionSeconds = 7'776'000;  // 90 days

// The coding agent that runs this process, from its environment: "claude-code", "cursor", "windsurf",
// "continue", "copilot" or "unknown". A variable set to text that is not UTF-8 counts as unset.
std::string detect_agent();

// Records a tool call of `session_id` at `now`: the first call creates the row ('active', the agent of
// `detect_agent`, tool_call_count 0); each later one refreshes last_active_at and adds 1 to tool_call_count,
// leaving agent and status alone. Throws the database error.
void upsert_session(const db::GraphDb& db, std::string_view session_id, int64_t now);

// The most recently active session that is still 'active'; none when there is none or the read fails.
std::optional<std::string> active_session_id(const db::GraphDb& db);

// Deletes the memory older than `kRetentionSeconds` before `now`: compressed sessions (with their
// observations, links and full-text entries), tool-call log rows and file changes (with their AST
// differences). A session that holds an observation an agent saved on purpose is spared, since saved
// insights are kept for good. Returns the sessions deleted; throws when deleting sessions fails, while
// failures of the other two deletes are ignored.
uint64_t delete_expired_memory(const db::GraphDb& db, int64_t now);

struct CleanupCounts {
  uint64_t compressed = 0;
  uint64_t deleted = 0;

  bool operator==(const CleanupCounts&) const = default;
};

// The retention pass of the daemon at `now`: compresses every 'active' session idle for more than
// `kSessionIdleSeconds` (one that fails is logged and tried again next time), then deletes the expired
// memory as `delete_expired_memory` does. An index without a sessions table is left alone. Throws the
// `DbError` of the session reads or deletion; sessions compressed before it stay compressed.
CleanupCounts cleanup_sessions(const db::GraphDb& db, int64_t now);

}  // namespace zarn::memory
