#pragma once
// The checks and settings of a daemon's start, before it commits to serving: the workspace it serves and
// what follows from it, whether another daemon already serves it (its own, or the daemon of a parent
// workspace that lists it), and the repositories nested inside it that are served apart. Called from the
// daemon's start-up thread; each reads the file system and probes sockets, and writes nothing.

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "config/repo_config.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

struct DaemonWorkspace {
  fs::path root;  // canonical
  config::ZarnConfig config;
  fs::path zarn_dir;  // <root>/.zarn, created
  fs::path endpoint;  // the `--socket` path, else the workspace's own socket
  fs::path db_path;
};

// Throws `Error` "Cannot canonicalize workspace path", the configuration's error, or the folder's.
DaemonWorkspace resolve_workspace(const fs::path& workspace, const std::optional<fs::path>& socket);

// The line to log and exit on when a daemon already serves the workspace: a parent workspace's daemon
// that lists this root, or one at our own endpoint. None when this daemon should run.
std::optional<std::string> served_elsewhere(const DaemonWorkspace& workspace);

// The repositories of the workspace's own `.zarn/workspace.json` strictly inside the root; empty when the
// file is missing or does not load.
std::vector<fs::path> nested_repo_paths(const fs::path& root);

// Installs the git hooks when the root has a `.git`; a failure is logged and passed over.
void install_git_hooks(const fs::path& root);

}  // namespace zarn::daemon
