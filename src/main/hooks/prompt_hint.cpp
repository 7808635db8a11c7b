#include "main/hooks/prompt_hint.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cstdio>
#include <exception>
#include <optional>

#include "base/json.hpp"
#include "base/text.hpp"
#include "main/hooks/context_hooks.hpp"
#include "main/hooks/hook_support.hpp"
#include "mcp_stdio/daemon_client.hpp"
#include "platform/fd.hpp"
#include "utils/paths.hpp"

namespace zarn::main::hooks {
namespace {

using std::chrono::milliseconds;

constexpr milliseconds kDefaultBudget{3000};
constexpr milliseconds kMinBudget{500};
constexpr milliseconds kMaxBudget{4500};

void diagnose(std::string_view line) {
  const std::string text = fmt::format("zarn prompt-hint: {}\n", line);
  std::fwrite(text.data(), 1, text.size(), stderr);
}

bool has_key(const Json& payload, std::string_view key) {
  return payload.is_object() && payload.contains(key);
}

// What the daemon's result says: the hint to inject, or why there is none.
void act_on(const Json& result) {
  const Json* hint = nullptr;
  const Json* reason = nullptr;
  if (result.is_object()) {
    if (auto it = result.find("hint"); it != result.end() && it->is_string()) hint = &*it;
    if (auto it = result.find("reason"); it != result.end() && it->is_string()) reason = &*it;
  }
  if (hint && !hint->get_ref<const std::string&>().empty()) {
    hook_context_answer("UserPromptSubmit", hint->get_ref<const std::string&>());
  } else if (hint) {
    diagnose("classified as no-injection (empty hint)");
  } else if (reason) {
    diagnose(fmt::format("no injection this turn — {}", reason->get_ref<const std::string&>()));
  } else {
    diagnose("no injection this turn (daemon gave no reason)");
  }
}

void ask_for_hint(const PromptHint& command, const Environment& env) {
  std::optional<Json> payload = read_hook_payload(kMaxHookInput);
  if (!payload) return;
  std::optional<fs::path> workspace =
      hook_workspace(command.workspace, env, fs::path(payload_text(*payload, "cwd")));
  if (!workspace) return;
  if (text::trim(payload_text(*payload, "prompt")).empty()) return;

  const milliseconds budget = hint_budget(env);
  const Json params = prompt_hint_params(*payload, budget);
  const fs::path pipe = utils::daemon_pipe_name(*workspace);
  std::optional<Json> result;
  try {
    result = mcp_stdio::call_daemon_before(pipe, "prompt_hint", kHookSessionId, params,
                                           platform::Clock::now() + budget);
  } catch (const std::exception& e) {
    diagnose(
        fmt::format("daemon at {} did not answer ({}) — no injection this turn", pipe.string(), e.what()));
    return;
  }
  if (!result) {
    diagnose(fmt::format("daemon at {} timed out after {} — no injection this turn", pipe.string(),
                         budget_text(budget)));
    return;
  }
  act_on(*result);
}

}  // namespace

milliseconds hint_budget(const Environment& env) {
  std::optional<std::string> setting = env("ZARN_HINT_BUDGET_MS");
  std::optional<uint64_t> ms = setting ? parse_unsigned_setting(*setting) : std::nullopt;
  if (!ms) return kDefaultBudget;
  const uint64_t clamped = std::clamp<uint64_t>(*ms, kMinBudget.count(), kMaxBudget.count());
  return milliseconds(static_cast<milliseconds::rep>(clamped));
}

std::string budget_text(milliseconds budget) {
  if (budget.count() % 1000 == 0) return fmt::format("{}s", budget.count() / 1000);
  return fmt::format("{:.1f}s", static_cast<double>(budget.count()) / 1000.0);
}

Json prompt_hint_params(const Json& payload, milliseconds budget) {
  const Json& session = payload_member(payload, "session_id");
  const bool from_hook = has_key(payload, "transcript_path") || has_key(payload, "hook_event_name");
  return Json{{"prompt", payload_text(payload, "prompt")},
              {"agent_session_id", session.is_string() ? session : Json(nullptr)},
              {"origin", from_hook ? "hook" : "manual-cli"},
              {"client_budget_ms", static_cast<uint64_t>(budget.count())}};
}

int prompt_hint(const PromptHint& command, const Environment& env) {
  try {
    ask_for_hint(command, env);
  } catch (const std::exception&) {
    // A hook never fails the turn it runs in.
  }
  return 0;
}

}  // namespace zarn::main::hooks
