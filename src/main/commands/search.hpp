#pragma once
// `zarn search QUERY [--substring] [--files-only] [--json] [--limit N]` lists, exhaustively and grep-like,
// every symbol that matches and every line of an indexed body that holds a term: the supported way to sweep
// a rename or audit references without reading the index by hand. In a workspace, from its root or from a
// repository that points to it, every repository is searched and each hit names its own. Main thread of the
// command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The exit status: 0, also without a hit; 3 after "NOT SEARCHED (no index): <root>" on standard error for
// each repository that has no index, which is then not created. Throws the index's `Error`.
int search(const Search& command);

}  // namespace zarn::main::commands
