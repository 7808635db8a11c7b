#pragma once
// `zarn index [DIR|FILE] [--status]`: builds a repository's index in full, brings one file up to date, or
// reports the index's state. The git-hook modes and `--watch` belong to the syncs of checkouts, merges and
// commits and to the daemon. Main thread of the command line; results on standard output, a progress bar
// on standard error when that is a terminal.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` for two modes at once, a path that does not exist, a mode not built yet, and the
// indexer's fatal errors. Returns the exit status.
int index(const Index& command);

}  // namespace zarn::main::commands
