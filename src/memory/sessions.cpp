#include "memory/sessions.hpp"

#include <array>

#include "base/text.hpp"
#include "platform/system.hpp"

namespace zarn::memory {
namespace {

struct AgentRule {
  std::array<const char*, 2> variables;  // either one; a second of null means none
  const char* agent;
};

constexpr std::array<AgentRule, 5> kAgentRules{{
    {{"CLAUDE_CODE", "CLAUDE_CODE_ENTRYPOINT"}, "claude-code"},
    {{"CURSOR_SESSION_ID", "CURSOR_TRACE_ID"}, "cursor"},
    {{"WINDSURF_SESSION_ID", nullptr}, "windsurf"},
    {{"CONTINUE_GLOBAL_DIR", nullptr}, "continue"},
    {{"GITHUB_COPILOT", nullptr}, "copilot"},
}};

bool is_set(const char* variable) {
  if (variable == nullptr) return false;
  const std::optional<std::string> value = platform::get_env(variable);
  return value && text::is_valid_utf8(*value);
}

}  // namespace

std::string detect_agent() {
  for (const AgentRule& rule : kAgentRules) {
    if (is_set(rule.variables[0]) || is_set(rule.variables[1])) return rule.agent;
  }
  return "unknown";
}

void upsert_session(const db::GraphDb& db, std::string_view session_id, int64_t now) {
  db.connection()
      ->prepare(
          "INSERT INTO sessions (id, agent_name, started_at, last_active_at, status) VALUES (?, ?, ?, ?, "
          "'active') ON CONFLICT(id) DO UPDATE SET last_active_at = ?, tool_call_count = tool_call_count + 1")
      .bind_all(session_id, detect_agent(), now, now, now)
      .run();
}

void ensure_session(const db::GraphDb& db, std::string_view session_id, int64_t now) {
  db.connection()
      ->prepare(
          "INSERT INTO sessions (id, agent_name, started_at, last_active_at, status) VALUES (?, ?, ?, ?, "
          "'active') ON CONFLICT(id) DO NOTHING")
      .bind_all(session_id, detect_agent(), now, now)
      .run();
}

std::optional<std::string> active_session_id(const db::GraphDb& db) {
  try {
    return db.connection()
        ->prepare("SELECT id FROM sessions WHERE status = 'active' ORDER BY last_active_at DESC LIMIT 1")
        .scalar_text();
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

uint64_t delete_expired_memory(const db::GraphDb& db, int64_t now) {
  const int64_t cutoff = now - kRetentionSeconds;
  auto lease = db.connection();
  // An observation of the agent's own other than a tool-call record is one it saved on purpose.
  const int64_t deleted =
      lease
          ->prepare(
              "DELETE FROM sessions WHERE status = 'compressed' AND last_active_at < ? AND NOT EXISTS "
              "(SELECT 1 FROM observations o WHERE o.session_id = sessions.id AND o.type != 'tool_call' "
              "AND (o.source IS NULL OR o.source = 'agent'))")
          .bind_all(cutoff)
          .run();
  for (const char* sql :
       {"DELETE FROM tool_call_log WHERE created_at < ?", "DELETE FROM file_changes WHERE detected_at < ?"}) {
    try {
      lease->prepare(sql).bind_all(cutoff).run();
    } catch (const std::exception&) {
      // Old log rows wait for the next pass.
    }
  }
  return static_cast<uint64_t>(deleted);
}

}  // namespace zarn::memory
