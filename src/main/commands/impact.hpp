#pragma once
// `zarn impact FQN [--depth N] [--format list|tree|mermaid]` prints what depends on a symbol, and
// `zarn flow START END [--max-paths N]` the cheapest execution paths from one symbol to another, both from
// the index of the repository around the working folder. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws the "Node not found" error with its help text when the symbol is not indexed (also when there is no
// index), and the index's errors.
void impact(const Impact& command);

// An empty answer prints "No path found between ..."; throws "Start node not found: ..." or "End node not
// found: ..." (also without an index), and the index's errors.
void flow(const Flow& command);

}  // namespace zarn::main::commands
