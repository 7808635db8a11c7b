#include "main/hooks/context_hooks.hpp"

#include <system_error>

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

}  // namespace zarn::main::hooks
