#pragma once
// `zarn merge-driver BASE OURS THEIRS`: git's merge driver for the index database. The steps belong to the
// merge driver module; progress goes to the log only. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` when the newer side cannot be copied over OURS.
void merge_driver(const MergeDriver& command);

}  // namespace zarn::main::commands
