#pragma once
// The `daemon` command's body: one long-running process that serves one workspace. It decides whether it
// may run (no other daemon serves the workspace, and no other is starting beside it), announces itself,
// opens or rebuilds the index, serves its socket, keeps the index current from the file watcher, runs the
// periodic upkeep, and on SIGTERM or SIGINT ends in order: unregistered, its run-time files gone. Call it
// on the process's main thread before any other thread starts, so that those signals reach only its own
// waiting thread.

#include <filesystem>
#include <optional>
#include <string_view>

namespace zarn::daemon {

namespace fs = std::filesystem;

struct DaemonOptions {
  fs::path workspace;
  std::optional<fs::path> socket;  // served instead of the workspace's own socket
  std::string_view version;        // as the start line shows it
};

// 0 when the daemon ended in order, or another one serves the workspace. Throws `Error` for a start that
// cannot go on (see the start-up steps); the run-time files are removed first.
int run_daemon(const DaemonOptions& options);

}  // namespace zarn::daemon
