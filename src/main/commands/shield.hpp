#pragma once
// `zarn shield scan [--json]`: what this codebase hands to any agent that reads it, the secrets and personal
// data in its comments and string literals. Scans the repository of the current folder (or the folder itself
// outside one); changes no file and asks no daemon. Main thread of the command line; standard output only.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Returns 0 whenever the scan ran, findings or not. Throws `Error` when the current folder is unknown.
int shield(const Shield& command);

}  // namespace zarn::main::commands
