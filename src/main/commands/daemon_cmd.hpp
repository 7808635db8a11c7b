#pragma once
// `zarn daemon-cmd start|stop|restart|status|logs [--follow]`: a person's handle on the background daemon of
// the repository around the working folder. The daemon announces itself through its files in `.zarn`
// (process id, socket, health marker) and its socket; these commands read them and never trust a process id
// without checking that the process is that workspace's daemon. Main thread of the command line.

#include "main/cli/record.hpp"

namespace zarn::main::commands {

// The exit status: 0 on success (a daemon already running, or one that was not running, included). Throws
// `Error` when a daemon cannot be started, ends with an error while starting, or does not stop.
int daemon_cmd(const DaemonCmd& command);

}  // namespace zarn::main::commands
