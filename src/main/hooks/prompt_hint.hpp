#pragma once
// `zarn prompt-hint`: the hook an agent host runs for every prompt the user submits. It asks the workspace's
// daemon for orientation on the prompt within a small time budget and injects what the daemon gives. It
// never holds a turn up for long and never fails one: it exits 0 on every path, and each path that injects
// nothing says why in one line on standard error. Main thread of the command line.

#include <chrono>
#include <string>

#include "base/json_fwd.hpp"
#include "main/cli/record.hpp"
#include "main/environment.hpp"

namespace zarn::main::hooks {

// `ZARN_HINT_BUDGET_MS` clamped to 500 … 4500 ms; 3000 ms when it is unset or no unsigned number.
std::chrono::milliseconds hint_budget(const Environment& env);

// The budget in seconds as the diagnostics write it: "3s", "2.5s", "1.2s".
std::string budget_text(std::chrono::milliseconds budget);

// The daemon's `prompt_hint` parameters for one hook payload. A payload that names a transcript or a hook
// event comes from an agent host ("hook"); any other is a person trying it by hand ("manual-cli").
Json prompt_hint_params(const Json& payload, std::chrono::milliseconds budget);

int prompt_hint(const PromptHint& command, const Environment& env = process_environment);

}  // namespace zarn::main::hooks
