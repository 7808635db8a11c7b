#pragma once
// `zarn workspace trust [ALIAS] [--all] [--revoke]`: the members of the current repository's
// `.zarn/workspace.json` that lie outside the repository, and the user's acceptance of them, which is what
// lets the index, the daemon and the agent's tools reach those folders. `init` asks the same question on a
// terminal. Main thread of the command line; results on standard output.

#include <filesystem>

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Without an alias or `--all`, lists the members outside the root and whether each is accepted. Throws
// `Error` when the repository has no workspace file, when no member has the alias, or when the user's file
// of acceptances cannot be read or written.
int workspace(const Workspace& command);

// Asks, on the terminal, about each member of `root`'s workspace file outside `root` that is not yet
// accepted, and records the ones the user accepts. Does nothing without such members.
void ask_to_accept_members(const std::filesystem::path& root);

}  // namespace zarn::main::commands
