#pragma once
// Which daemon a command-line client or hook talks to. Any thread.

#include <filesystem>

#include "main/environment.hpp"

namespace zarn::main::commands {

namespace fs = std::filesystem;

// The daemon endpoint for `default_workspace`: `ZARN_SOCKET` when it is set; else the socket of the
// workspace that `ZARN_WORKSPACE` or `CLAUDE_PROJECT_DIR` names, when that is an existing folder; else that
// of the default. A git worktree's workspace is its main checkout.
fs::path daemon_target_from_env(const fs::path& default_workspace,
                                const Environment& env = process_environment);

}  // namespace zarn::main::commands
