#pragma once
// The prompt seed: the orientation the prompt hint hands an agent before it starts reading code. A small
// context capsule of the prompt, retried with related symbol names (and the model's terms, when a model
// worker is attached) while it is weak and time is left, then shown only when it is confident: the lead
// files with their line ranges and reasons, the best of them as code. Runs inside one request, within the
// hook's deadline; any thread.

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include "socket_server/state.hpp"

namespace zarn::socket_server {

// What the prompt's classification found: identifiers or paths the index knows, or no more than ordinary
// words (none at all, or some that are also files' base names).
enum class PromptBasis { named, unnamed };

// None when no confident orientation exists. Never throws; the optional retries are skipped once
// `deadline` has passed.
std::optional<std::string> build_prompt_seed(std::chrono::steady_clock::time_point deadline,
                                             const ConnectionState& conn, std::string_view prompt,
                                             PromptBasis basis);

}  // namespace zarn::socket_server
