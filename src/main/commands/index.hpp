#pragma once
// `zarn index [DIR|FILE] [--status|--finalize|--merge-recover|--checkout-sync|--watch]`: builds a
// repository's index in full, brings one file up to date, reports the index's state, runs what a git hook
// asks (index_git_modes.hpp), or keeps the index current in the foreground (index_watch.hpp). Main thread of
// the command line; results on standard output, a progress bar on standard error when that is a terminal.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` for two modes at once, a path that does not exist, and the
// indexer's fatal errors. Returns the exit status.
int index(const Index& command);

}  // namespace zarn::main::commands
