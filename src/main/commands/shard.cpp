#include "main/commands/shard.hpp"

#include "daemon/shard.hpp"

namespace zarn::main::commands {

int shard(const Shard& command) {
  zarn::daemon::run_shard_server({.workspace = command.workspace,
                                  .shard_id = command.shard_id,
                                  .total_shards = command.total_shards,
                                  .bind = command.bind,
                                  .max_open_dbs = command.max_open_dbs});
  return 0;
}

}  // namespace zarn::main::commands
