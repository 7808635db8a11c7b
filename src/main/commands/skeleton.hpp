#pragma once
// `zarn skeleton FILE [--detail LEVEL]`: the shape of one indexed file, every symbol with its declaration and
// its body collapsed, so that an agent reads a fraction of the file and then single bodies by line range.
// Reads the index only; never talks to the daemon. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The report on standard output; a file without symbols, or no index at all, is told on standard error and
// still succeeds. Throws `Error` for an unreadable working folder, an index that fails to open or a failing
// query.
void skeleton(const Skeleton& command);

}  // namespace zarn::main::commands
