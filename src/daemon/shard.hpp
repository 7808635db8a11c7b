#pragma once
// One shard of a multi-repository workspace: a long-running process that answers the daemon's tools over
// TCP for the repositories whose alias hashes to its id. It serves the indexes that bulk indexing built and
// writes nothing: no run-time files, no index lock, no watcher, no registry rows, no tool-call bookkeeping.
// One database is open from the start; the others open on first use, at most `max_open_dbs` at a time,
// with the first repository and the workspace's hub repositories never closed.
//
// The partition needs no coordination: a repository's shard follows from its alias and the total alone,
// so separate processes agree on it, and adding or removing a repository moves no other one.
//
// No login guards the port: a shard belongs on loopback or a network whose peers are trusted.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

#include "config/repo_config.hpp"
#include "config/workspace.hpp"
#include "socket_server/state.hpp"

namespace zarn::daemon {

namespace fs = std::filesystem;

// A repository that consumes the links of this many other repositories stays open once opened.
inline constexpr int64_t kHubMinConsumers = 3;

struct ShardAssignment {
  std::string alias;
  uint64_t shard_id = 0;
  bool operator==(const ShardAssignment&) const = default;
};

// The shard of `alias`: the first 8 bytes of its BLAKE3 digest, little-endian, modulo the total (a total
// below 2 is one shard).
uint64_t shard_of(std::string_view alias, uint64_t total_shards);

// Every repository of the workspace with its shard, in workspace order.
std::vector<ShardAssignment> assign_shards(const config::LoadedWorkspace& workspace, uint64_t total_shards);

struct ShardState {
  socket_server::ServerState state;
  size_t assigned = 0;  // the repositories of this shard
};

// None when no repository falls to `shard_id`. Throws the first repository's open error unchanged.
std::optional<ShardState> build_shard_state(const std::vector<ShardAssignment>& assignment, uint64_t shard_id,
                                            uint64_t max_open_dbs, const config::LoadedWorkspace& workspace,
                                            const config::ZarnConfig& config,
                                            std::shared_ptr<db::Pool> registry);

struct ShardOptions {
  fs::path workspace;
  int64_t shard_id = 0;
  int64_t total_shards = 0;
  std::string bind;
  uint64_t max_open_dbs = 0;
};

// Serves until `stop`; throws `Error` for a start that cannot go on (no registry, no workspace file, no
// repository for this shard, the first index or the address failing).
void run_shard_server(const ShardOptions& options, std::stop_token stop = {});

}  // namespace zarn::daemon
