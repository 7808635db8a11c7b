#pragma once
// `zarn index [DIR|FILE] [--status|--finalize|--merge-recover|--checkout-sync]`: builds a repository's
// index in full, brings one file up to date, reports the index's state, or runs what a git hook asks
// (index_git_modes.hpp). `--watch` belongs to the daemon. Main thread of the command line; results on
// standard output, a progress bar on standard error when that is a terminal.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` for two modes at once, a path that does not exist, a mode not built yet, and the
// indexer's fatal errors. Returns the exit status.
int index(const Index& command);

}  // namespace zarn::main::commands
