#pragma once
// `zarn verify [--json] [--task-file FILE] [--gate] [--run-tests]`: the completion check of the working
// tree from the command line, as a report for people or one JSON document, and with `--gate` an exit status
// a pipeline can stop on. Main thread of the command line; everything on standard output.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// 0, or 2 with `--gate` and a violation. Throws `Error` when the database cannot be opened, and with
// `--gate` when there is nothing to judge by (no index, an unreadable task file, no git change set): a gate
// must never pass a change it could not check.
int verify(const Verify& command);

}  // namespace zarn::main::commands
