#pragma once
// What the two hooks that inject context from the daemon share: the workspace whose daemon they ask, the
// session identifier they ask under and how much input they read. Any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "main/environment.hpp"

namespace zarn::main::hooks {

namespace fs = std::filesystem;

// Hooks ask the daemon under this session, never under the agent's own.
inline constexpr std::string_view kHookSessionId = "internal-hook";

// The bytes of hook input read at most; the rest is left unread, so that a huge input cannot hold us up.
inline constexpr size_t kMaxHookInput = 64 * 1024;

// The canonical workspace whose daemon serves the hook: the first of `flag`, `CLAUDE_PROJECT_DIR` (when it
// is valid UTF-8), `payload_cwd` (when absolute) and the current directory. No repository-root search.
// None when the chosen folder cannot be made canonical or the current directory cannot be had.
std::optional<fs::path> hook_workspace(const std::optional<fs::path>& flag, const Environment& env,
                                       const std::optional<fs::path>& payload_cwd = std::nullopt);

}  // namespace zarn::main::hooks
