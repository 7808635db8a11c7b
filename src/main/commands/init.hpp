#pragma once
// `zarn init [DIR]`: prepares one repository in a single run: the `.zarn` folder with a commented
// configuration, the git hooks, and an index built from scratch under the index lock, then a summary and
// the next steps. Opens the index itself and never asks a daemon. Main thread of the command line; results
// on standard output.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` "Cannot resolve directory" for a folder that cannot be found, and the file-system, lock,
// database and full-index errors. A hook installation that fails is only a warning. Returns the exit status.
int init(const Init& command);

}  // namespace zarn::main::commands
