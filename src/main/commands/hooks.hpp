#pragma once
// `zarn hooks install|check|remove [--repo-root PATH]`: zarn's git hooks of one repository, from the command
// line. The hooks themselves belong to the hook installer; this finds the repository and reports on standard
// output. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The root is `--repo-root` as typed, else the repository around the working folder. Throws `Error` "Not in
// a git repository" when that holds no `.git`, and the installer's errors.
void hooks(const Hooks& command);

}  // namespace zarn::main::commands
