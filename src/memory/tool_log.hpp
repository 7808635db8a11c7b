#pragma once
// The raw log of the tool calls the daemon answers, one row a call: who asked which tool about what, with
// the parameters as a bounded text that never holds a secret. The correlator later matches file changes
// against the logged targets. Any thread; the insert joins the calling thread's open `Transaction`.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "base/json_fwd.hpp"
#include "db/graph_db/graph_db.hpp"

namespace zarn::memory {

// One tool call as logged.
struct ToolCallEntry {
  std::string session_id;
  std::optional<std::string> agent_id;
  std::string tool_name;
  std::optional<std::string> target_fqn;
  std::optional<std::string> target_file;
  std::string params_json;  // as `summarize_params` writes it
  std::optional<std::string> result_summary;
  int64_t duration_ms = 0;
  std::string repo_alias = "primary";
};

// Writes the entry, stamped `now`. The targets and the result summary are masked too, since a target is
// often the agent's query text. Throws the database error.
void insert_tool_call(const db::GraphDb& db, const ToolCallEntry& entry, int64_t now);

// Stored parameters longer than this are cut, with a note of the bytes cut off.
inline constexpr size_t kMaxParamsBytes = 2048;

// The parameters as compact JSON (keys in byte order) with secrets masked, then cut on a character boundary
// to at most `kMaxParamsBytes`, followed by "...[+N chars]" where N counts the bytes cut off.
std::string summarize_params(const Json& params);

}  // namespace zarn::memory
