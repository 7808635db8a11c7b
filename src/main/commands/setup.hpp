#pragma once
// `setup` is not a command: it exists so that `zarn-core setup ...` explains which commands set a project
// up, instead of failing with a suggestion of `setup-agents`. Main thread.

#include <string_view>

#include "main/cli/record.hpp"

namespace zarn::main::commands {

inline constexpr std::string_view kSetupExplanation =
    "`setup` is not a command of zarn-core.\n"
    "\n"
    "Run these in the project:\n"
    "  zarn-core init\n"
    "  zarn-core setup-agents\n"
    "\n"
    "The first builds the index and installs the git hooks.\n"
    "`zarn-core setup-agents` alone is NOT enough — it writes agent\n"
    "MCP entries only, and leaves the index, the daemon and the git hooks untouched.\n";

inline constexpr int kSetupStatus = 2;

// Writes the explanation to standard error; the words are ignored. Returns the exit status.
int setup(const Setup& command);

}  // namespace zarn::main::commands
