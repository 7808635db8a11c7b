#pragma once
// The sub-commands of `daemon-cmd`, each over the daemon files of one workspace. Main thread of the command
// line; each writes its messages on standard output and throws `Error` when it fails.

#include "main/commands/daemon_control/files.hpp"

namespace zarn::main::commands::daemon_control {

// Detaches `daemon --workspace <root>`, its output appended to `daemon.log`, and returns once it answers at
// its socket. After 10 s without an answer it reports the daemon as starting while it lives. A daemon that
// runs already, or one that exits 0 because another serves the workspace, is success; one that exits
// otherwise fails with the log's lines written since it started.
void start(const DaemonFiles& files);

// SIGTERM to the workspace's daemon, SIGKILL after 5 s; then the files it left are cleared. A daemon that
// does not run is success, and its stale files are cleared too.
void stop(const DaemonFiles& files);

// A small box: the state, the process id, the uptime, the socket and the index's counts.
void status(const DaemonFiles& files);

// The end of `daemon.log`; with `follow`, then what is written to it, until the process is stopped.
void logs(const DaemonFiles& files, bool follow);

}  // namespace zarn::main::commands::daemon_control
