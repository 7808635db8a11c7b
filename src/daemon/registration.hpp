#pragma once
// Which repositories a daemon (or an MCP server serving in-process) answers for, decided once at start:
// the primary, plus every further repository of its workspace file, which is its own
// `.zarn/workspace.json` or the parent workspace's that `.zarn/parent_workspace.json` names. The workspace
// and the links found between its repositories go into the per-user registry; nothing is ever removed
// from it. Never fails: each failure is logged, and the result then holds less. Start-up thread.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "config/repo_config.hpp"
#include "config/workspace.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

struct PrimaryRegistration {
  std::vector<socket_server::ServedRepo> served;  // the primary first, then the secondaries started
  std::optional<std::string> workspace_id;        // once the workspace file loaded
  std::shared_ptr<db::Pool> registry;             // once the registry opened
  uint64_t cross_repo_edges = 0;                  // the links stored for the workspace, older ones included
};

// The primary's alias: its folder's name, or "primary" when that is missing or not UTF-8.
std::string primary_alias(const fs::path& root);

// The workspace file that serves `root`: its own, else its parent's; none without either.
std::optional<fs::path> find_workspace_file(const fs::path& root);

// Registers the workspace, starts each secondary repository in file order, then stores the links found and
// counts them. Each started secondary is also appended to `shared` when given (the daemon's served list,
// which connections already read) unless an entry of that root is there.
PrimaryRegistration register_primary_workspace(const fs::path& root, std::shared_ptr<db::GraphDb> db,
                                               const config::ZarnConfig& config,
                                               const socket_server::SharedRepos& shared);

// Stores the links found between the workspace's repositories in one transaction, and returns how many the
// registry holds for it (0 when the count fails). Failures are logged.
uint64_t store_links(db::Pool& registry, const config::LoadedWorkspace& workspace);

}  // namespace zarn::daemon
