#pragma once
// What the two hooks that inject context from the daemon share: the workspace whose daemon they ask, the
// session identifier they ask under, and the answer that puts text into the agent's context. Any thread.

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string_view>

#include "base/json_fwd.hpp"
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

// The string at `key` of a JSON object; none for another type, a missing key or a payload that is no
// object.
std::optional<std::string_view> payload_string(const Json& payload, std::string_view key);

// Prints the one answer line that injects `text`:
// {"hookSpecificOutput":{"additionalContext":<text>,"hookEventName":<event>}}.
void print_context_answer(std::string_view event, std::string_view text);

}  // namespace zarn::main::hooks
