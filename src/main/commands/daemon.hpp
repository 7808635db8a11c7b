#pragma once
// `zarn daemon --workspace ROOT [--socket PATH] [--log PATH]`: runs the workspace's daemon in the
// foreground until SIGTERM or SIGINT; launchers detach it and send its standard error to the log. Main
// thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// Throws `Error` when the daemon cannot start. Returns the exit status.
int daemon(const Daemon& command);

}  // namespace zarn::main::commands
