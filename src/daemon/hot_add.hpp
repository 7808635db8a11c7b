#pragma once
// Brings the daemon's served repositories in line with its workspace file while it runs: repositories no
// longer listed are unloaded (their index files stay on disk), newly listed ones are synced and attached
// with a watcher, and the registry's workspace row, links and link count are refreshed. The primary is
// never touched. A repository is known by its root alone: changing only its alias in the file keeps it
// served under the old alias until a restart. Runs on the poller's thread, one run at a time.

#include <filesystem>

#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

class RepoWatchers;

struct HotAddContext {
  fs::path root;            // the primary's
  fs::path workspace_file;  // <root>/.zarn/workspace.json
  socket_server::SharedRepos repos;
  socket_server::SharedAttached attached;
  RepoWatchers* watchers = nullptr;
};

// Failures are logged; the served set stays as far as the run got.
void hot_add_workspace(const HotAddContext& context);

}  // namespace zarn::daemon
