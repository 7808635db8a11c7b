#pragma once
// The modes of `zarn index` that the git hooks run: `--finalize` before a commit, `--merge-recover` after a
// merge, `--checkout-sync` after a checkout. Each waits at most 10 seconds for the index lock and otherwise
// gives way to the indexer that holds it. Main thread of the command line; one line on standard output.

#include <filesystem>

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// True when the command names one of the three modes.
bool is_git_mode(const Index& command);

// Runs the mode on the repository at `root`. Throws `Error` for the indexer's failures and a refused
// staging; a busy lock is no failure. Returns the exit status.
int run_git_mode(const Index& command, const std::filesystem::path& root);

}  // namespace zarn::main::commands
