#include "memory/tool_log.hpp"

#include "base/json.hpp"
#include "base/text.hpp"
#include "shield/mask.hpp"

namespace zarn::memory {
namespace {

std::optional<std::string> masked(const std::optional<std::string>& text) {
  if (!text) return std::nullopt;
  return shield::mask_secrets(*text);
}

}  // namespace

void insert_tool_call(const db::GraphDb& db, const ToolCallEntry& entry, int64_t now) {
  db.connection()
      ->prepare(
          "INSERT INTO tool_call_log (session_id, agent_id, tool_name, target_fqn, target_file, params_json, "
          "result_summary, duration_ms, created_at, repo_alias) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)")
      .bind_all(entry.session_id, entry.agent_id, entry.tool_name, masked(entry.target_fqn),
                masked(entry.target_file), entry.params_json, masked(entry.result_summary), entry.duration_ms,
                now, entry.repo_alias)
      .run();
}

std::string summarize_params(const Json& params) {
  std::string text = shield::mask_secrets(json::compact(params));
  if (text.size() <= kMaxParamsBytes) return text;
  const size_t kept = text::floor_char_boundary(text, kMaxParamsBytes);
  const size_t cut = text.size() - kept;
  text.resize(kept);
  return text + "...[+" + std::to_string(cut) + " chars]";
}

}  // namespace zarn::memory
