#include "socket_server/state.hpp"

#include "base/error.hpp"
#include "db/graph_db/graph_db.hpp"
#include "ir/vref.hpp"

namespace zarn::socket_server {
namespace {

// A V-REF store together with the database it writes to, so the database outlives it.
struct V2Store {
  explicit V2Store(std::shared_ptr<const db::GraphDb> database) : db(std::move(database)), cache(db.get()) {}
  std::shared_ptr<const db::GraphDb> db;
  ir::vref::VrefCache cache;
};

}  // namespace

const ServedRepo& ConnectionState::primary() const {
  if (repos.empty()) throw Error("the server serves no repository");
  return repos.front();
}

ServerState new_server_state(SharedRepos repos, uint64_t cross_repo_edges, std::shared_ptr<db::Pool> registry,
                             std::optional<std::string> workspace_id) {
  ServerState state;
  state.repos = std::move(repos);
  state.attached = std::make_shared<Locked<AttachedServices>>(
      AttachedServices{std::move(workspace_id), std::move(registry), cross_repo_edges, nullptr});
  return state;
}

void set_repo_lists(ServerState& state, std::vector<std::string> priority_paths,
                    std::vector<std::string> depriority_paths) {
  state.priority_paths = std::move(priority_paths);
  state.depriority_paths = std::move(depriority_paths);
}

void set_primary_from_first_repo(ServerState& state) {
  std::vector<ServedRepo> repos = snapshot_repos(state);
  if (repos.empty()) return;
  auto store = std::make_shared<V2Store>(repos.front().db);
  state.v2_cache->replace(std::shared_ptr<ir::vref::VrefCache>(store, &store->cache));
}

std::vector<ServedRepo> snapshot_repos(const ServerState& state) {
  return state.repos ? state.repos->read() : std::vector<ServedRepo>{};
}

ConnectionState connection_state(const ServerState& state) {
  AttachedServices attached = state.attached ? state.attached->read() : AttachedServices{};
  return ConnectionState{
      .repos = snapshot_repos(state),
      .priority_paths = state.priority_paths,
      .depriority_paths = state.depriority_paths,
      .output_mode = state.output_mode,
      .started_at = state.started_at,
      .workspace_id = std::move(attached.workspace_id),
      .registry = std::move(attached.registry),
      .cross_repo_edges = attached.cross_repo_edges,
      .llm = std::move(attached.llm),
      .v2_cache = state.v2_cache->read(),
      .repo_cache = state.repo_cache,
      .memory_enabled = state.memory_enabled,
      .own_index_running = state.own_index_running,
      .unstored = state.unstored,
  };
}

}  // namespace zarn::socket_server
