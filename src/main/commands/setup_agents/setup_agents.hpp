#pragma once
// `zarn setup-agents [DIR]`: a person picks coding agents from a menu, and each gets zarn's block in its rule
// file and zarn's MCP server in the MCP files it reads. Runs in the foreground, asks no daemon and changes no
// index. Main thread; the menu needs a terminal.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Returns 0. Throws `Error` without a terminal, when the person quits the menu, and when a folder or file
// cannot be made, read or written.
int run_setup_agents(const SetupAgents& command);

}  // namespace zarn::main::commands
