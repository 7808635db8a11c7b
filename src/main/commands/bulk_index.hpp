#pragma once
// `zarn bulk-index --workspace DIR [--concurrency N] [--force]`: indexes every repository of the workspace
// for shard serving, skipping those the registry records as done. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// 0 once the summary line is printed, whatever became of each repository. Throws `Error` when the registry
// or the workspace file cannot be opened.
int bulk_index(const BulkIndex& command);

}  // namespace zarn::main::commands
