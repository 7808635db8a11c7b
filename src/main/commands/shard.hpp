#pragma once
// `zarn shard --workspace ROOT --shard-id N --total-shards T [--bind ADDR] [--max-open-dbs K]`: serves this
// shard's slice of the workspace over TCP until the process is ended. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Returns only when the shard cannot start, by throwing `Error`.
int shard(const Shard& command);

}  // namespace zarn::main::commands
