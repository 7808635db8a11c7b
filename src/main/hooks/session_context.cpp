#include "main/hooks/session_context.hpp"

#include <fmt/core.h>

#include <chrono>
#include <cstdint>
#include <exception>
#include <limits>
#include <optional>

#include "base/json.hpp"
#include "main/hooks/context_hooks.hpp"
#include "main/hooks/hook_support.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "platform/fd.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

constexpr std::chrono::seconds kStatusWait{2};

// Only these starts lose the context that the reminder restores; a fresh or cleared session has none.
bool restores_context(std::string_view source) {
  return source == "resume" || source == "compact";
}

// A signed 64-bit count of the result; 0 when it is missing or no such integer.
int64_t count(const Json& result, std::string_view key) {
  if (!result.is_object()) return 0;
  auto it = result.find(key);
  if (it == result.end() || !it->is_number_integer()) return 0;
  if (it->is_number_unsigned() && it->get<uint64_t>() > static_cast<uint64_t>(INT64_MAX)) return 0;
  return it->get<int64_t>();
}

void remind(const SessionContext& command, const Environment& env) {
  std::optional<fs::path> workspace = hook_workspace(command.workspace, env);
  if (!workspace) return;
  std::optional<Json> payload = read_hook_payload(kMaxHookInput);
  if (!payload) return;
  const std::string source = payload_text(*payload, "source");
  if (!restores_context(source)) return;
  std::optional<Json> status;
  try {
    status =
        mcp_stdio::call_daemon_before(utils::daemon_pipe_name(*workspace), "index_status", kHookSessionId,
                                      Json::object(), platform::Clock::now() + kStatusWait);
  } catch (const std::exception&) {
    return;
  }
  if (!status) return;
  const std::string reminder = session_reminder(source, *status);
  if (!reminder.empty()) hook_context_answer("SessionStart", reminder);
}

}  // namespace

std::string session_reminder(std::string_view source, const Json& index_status) {
  const int64_t nodes = count(index_status, "total_nodes");
  if (nodes < 1) return {};
  return fmt::format(
      "zarn context restored after {}: the local zarn daemon is serving this workspace ({} files / {} "
      "indexed "
      "symbols). Tools still available: run_pipeline({{\"task\": \"...\"}}) for orientation when a task "
      "does not name files/symbols; get_skeleton for structure at ~80% token savings; verify_done once "
      "BEFORE "
      "declaring multi-file work complete - it lists broken references and the exact impacted tests to run.",
      source, count(index_status, "total_files"), nodes);
}

int session_context(const SessionContext& command, const Environment& env) {
  try {
    remind(command, env);
  } catch (const std::exception&) {
    // A hook never fails the session it runs in.
  }
  return 0;
}

}  // namespace zarn::main::hooks
