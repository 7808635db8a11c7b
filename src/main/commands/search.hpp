#pragma once
// `zarn search QUERY [--substring] [--files-only] [--json] [--limit N]` lists, exhaustively and grep-like,
// every symbol that matches and every line of an indexed body that holds a term: the supported way to sweep
// a rename or audit references without reading the index by hand. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The exit status: 0, also without a hit; 3 after "NOT SEARCHED (no index): <root>" on standard error when
// the repository has no index, which is then not created. Throws the index's `Error`.
int search(const Search& command);

}  // namespace zarn::main::commands
