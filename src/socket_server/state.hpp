#pragma once
// What every request of the tool server reads: the repositories it serves (the first is the primary), the
// workspace's path preferences and output mode, and the services attached after start-up. The owner builds
// one `ServerState` and may later replace its repository list or attached services, each behind its own
// reader/writer lock held only to copy or swap the value. Each accepted connection takes a
// `ConnectionState`, an immutable snapshot that its thread reads without locking for the connection's life.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <shared_mutex>
#include <string>
#include <utility>
#include <vector>

#include "indexer/unstored_changes.hpp"

namespace zarn::db {
class GraphDb;
class Pool;
class RepoCache;
}  // namespace zarn::db
namespace zarn::ir::vref {
class VrefCache;
}
// The model worker and the workspace registry (the per-user registry database's pool) are attached by their
// own subsystems; until a daemon attaches them, their handles stay empty and the tools take the branch for
// their absence.
namespace zarn::prose_compress::llm::worker {
struct LlmWorker;
}

namespace zarn::socket_server {

namespace fs = std::filesystem;

struct ServedRepo {
  std::string alias;
  fs::path root;
  std::shared_ptr<const db::GraphDb> db;  // copies share the open database
};

// A value that the owner replaces whole while readers copy it; the lock is held only for the copy or swap.
template <typename T>
class Locked {
public:
  explicit Locked(T value) : value_(std::move(value)) {}
  T read() const {
    std::shared_lock lock(mutex_);
    return value_;
  }
  // The old value is released after the lock, with the parameter.
  void replace(T value) {
    std::unique_lock lock(mutex_);
    std::swap(value_, value);
  }
  // Changes the value in place under the write lock, so no other writer's change is lost in between.
  template <typename Change>
  void update(Change&& change) {
    std::unique_lock lock(mutex_);
    change(value_);
  }

private:
  mutable std::shared_mutex mutex_;
  T value_;
};

// The services attached after start-up (the workspace registration and the model worker).
struct AttachedServices {
  std::optional<std::string> workspace_id;
  std::shared_ptr<db::Pool> registry;
  uint64_t cross_repo_edges = 0;
  std::shared_ptr<const prose_compress::llm::worker::LlmWorker> llm;
};

using SharedRepos = std::shared_ptr<Locked<std::vector<ServedRepo>>>;
using SharedAttached = std::shared_ptr<Locked<AttachedServices>>;
// Renewed when the primary's database is replaced, while connections copy it.
using SharedVrefCache = std::shared_ptr<Locked<std::shared_ptr<ir::vref::VrefCache>>>;

inline constexpr std::string_view kLegacyOutputMode = "legacy";
inline constexpr std::string_view kV2OutputMode = "v2";

struct ServerState {
  SharedRepos repos;
  std::vector<std::string> priority_paths;
  std::vector<std::string> depriority_paths;
  std::string output_mode{kLegacyOutputMode};
  std::chrono::steady_clock::time_point started_at = std::chrono::steady_clock::now();
  SharedAttached attached;
  // Holds a store only in the "v2" output mode.
  SharedVrefCache v2_cache = std::make_shared<Locked<std::shared_ptr<ir::vref::VrefCache>>>(nullptr);
  std::shared_ptr<db::RepoCache> repo_cache;  // the shard server's lazily opened databases
  bool memory_enabled = true;                 // false: no session, tool-call log or savings rows
  // Set only by a server that builds its own index (the MCP server without a daemon): true while that index
  // runs. Such a server keeps no health marker, so this stands in for it.
  std::shared_ptr<const std::atomic<bool>> own_index_running;
  // The changed files whose sync the daemon could not store yet; they count as stale.
  std::shared_ptr<indexer::UnstoredChanges> unstored = std::make_shared<indexer::UnstoredChanges>();
};

// A connection's snapshot of the server state; never changes.
struct ConnectionState {
  std::vector<ServedRepo> repos;
  std::vector<std::string> priority_paths;
  std::vector<std::string> depriority_paths;
  std::string output_mode;
  std::chrono::steady_clock::time_point started_at;
  std::optional<std::string> workspace_id;
  std::shared_ptr<db::Pool> registry;
  uint64_t cross_repo_edges = 0;
  std::shared_ptr<const prose_compress::llm::worker::LlmWorker> llm;
  std::shared_ptr<ir::vref::VrefCache> v2_cache;
  std::shared_ptr<db::RepoCache> repo_cache;
  bool memory_enabled = true;
  std::shared_ptr<const std::atomic<bool>> own_index_running;
  std::shared_ptr<const indexer::UnstoredChanges> unstored;

  // The primary repository; throws `Error` when the state serves none.
  const ServedRepo& primary() const;
};

ServerState new_server_state(SharedRepos repos, uint64_t cross_repo_edges, std::shared_ptr<db::Pool> registry,
                             std::optional<std::string> workspace_id);
void set_repo_lists(ServerState& state, std::vector<std::string> priority_paths,
                    std::vector<std::string> depriority_paths);
// Installs a fresh V-REF store over the first repository's database; nothing when none is served. Safe
// while connections run, so a database swapped in later gets its own store.
void set_primary_from_first_repo(ServerState& state);
std::vector<ServedRepo> snapshot_repos(const ServerState& state);
ConnectionState connection_state(const ServerState& state);

}  // namespace zarn::socket_server
