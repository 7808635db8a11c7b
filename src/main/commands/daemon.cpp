#include "main/commands/daemon.hpp"

#include "daemon/daemon.hpp"

namespace zarn::main::commands {

int daemon(const Daemon& command) {
  return zarn::daemon::run_daemon(
      {.workspace = command.workspace, .socket = command.socket, .version = ZARN_VERSION});
}

}  // namespace zarn::main::commands
