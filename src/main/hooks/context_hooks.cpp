#include "main/hooks/context_hooks.hpp"

#include <cstdio>
#include <string>
#include <system_error>

#include "base/json.hpp"
#include "base/text.hpp"

namespace zarn::main::hooks {

std::optional<fs::path> hook_workspace(const std::optional<fs::path>& flag, const Environment& env,
                                       const std::optional<fs::path>& payload_cwd) {
  std::error_code ec;
  fs::path chosen;
  if (flag) {
    chosen = *flag;
  } else if (auto project = env("CLAUDE_PROJECT_DIR"); project && text::is_valid_utf8(*project)) {
    chosen = *project;
  } else if (payload_cwd && payload_cwd->is_absolute()) {
    chosen = *payload_cwd;
  } else {
    chosen = fs::current_path(ec);
    if (ec) return std::nullopt;
  }
  fs::path canonical = fs::canonical(chosen, ec);
  if (ec) return std::nullopt;
  return canonical;
}

std::optional<std::string_view> payload_string(const Json& payload, std::string_view key) {
  if (!payload.is_object()) return std::nullopt;
  auto it = payload.find(key);
  if (it == payload.end() || !it->is_string()) return std::nullopt;
  return std::string_view(it->get_ref<const std::string&>());
}

void print_context_answer(std::string_view event, std::string_view text) {
  const Json answer{{"hookSpecificOutput", {{"additionalContext", text}, {"hookEventName", event}}}};
  const std::string line = json::compact(answer) + "\n";
  std::fwrite(line.data(), 1, line.size(), stdout);
  std::fflush(stdout);
}

}  // namespace zarn::main::hooks
