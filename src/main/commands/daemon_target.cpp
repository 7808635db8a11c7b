#include "main/commands/daemon_target.hpp"

#include <system_error>

#include "utils/paths.hpp"

namespace zarn::main::commands {

fs::path daemon_target_from_env(const fs::path& default_workspace, const Environment& env) {
  if (std::optional<std::string> socket = env("ZARN_SOCKET"); socket && !socket->empty()) return *socket;
  fs::path workspace = default_workspace;
  for (const char* name : {"ZARN_WORKSPACE", "CLAUDE_PROJECT_DIR"}) {
    std::optional<std::string> value = env(name);
    std::error_code ec;
    if (value && !value->empty() && fs::is_directory(*value, ec)) {
      workspace = *value;
      break;
    }
  }
  std::error_code ec;
  fs::path canonical = fs::canonical(workspace, ec);
  return utils::daemon_pipe_name(utils::resolve_worktree_main_root(ec ? workspace : canonical));
}

}  // namespace zarn::main::commands
