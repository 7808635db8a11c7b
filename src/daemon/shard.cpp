#include "daemon/shard.hpp"

#include <algorithm>
#include <system_error>
#include <unordered_map>
#include <unordered_set>

#include "base/error.hpp"
#include "base/hash.hpp"
#include "base/log.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/repo_cache.hpp"
#include "db/sqlite/pool.hpp"
#include "multi_repo/registry.hpp"
#include "socket_server/listener.hpp"
#include "utils/paths.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

fs::path shard_root(const fs::path& workspace) {
  std::error_code ec;
  fs::path root = fs::canonical(workspace, ec);
  return ec ? workspace : root;
}

config::ZarnConfig settings_of(const fs::path& root) {
  try {
    return config::load_repo_config(root);
  } catch (const std::exception&) {
    return config::ZarnConfig{};
  }
}

const config::ResolvedRepo* repo_named(const config::LoadedWorkspace& workspace, const std::string& alias) {
  auto found = std::find_if(workspace.repos.begin(), workspace.repos.end(),
                            [&](const config::ResolvedRepo& repo) { return repo.alias == alias; });
  return found == workspace.repos.end() ? nullptr : &*found;
}

// The hubs of the workspace that this shard serves; a failing query pins none.
std::vector<std::string> served_hubs(db::Pool* registry, const std::string& workspace_id,
                                     const std::unordered_map<std::string, db::RepoRegistration>& assigned) {
  std::vector<std::string> hubs;
  if (!registry) return hubs;
  try {
    for (auto& [alias, consumers] : multi_repo::consumed_repos(*registry, workspace_id, kHubMinConsumers)) {
      if (assigned.contains(alias)) hubs.push_back(std::move(alias));
    }
  } catch (const std::exception&) {
  }
  return hubs;
}

}  // namespace

uint64_t shard_of(std::string_view alias, uint64_t total_shards) {
  const hash::Digest digest = [&] {
    hash::Blake3 hasher;
    hasher.update(alias);
    return hasher.digest();
  }();
  uint64_t x = 0;
  for (size_t i = 0; i < sizeof x; ++i) x |= static_cast<uint64_t>(digest[i]) << (8 * i);
  return x % std::max<uint64_t>(total_shards, 1);
}

std::vector<ShardAssignment> assign_shards(const config::LoadedWorkspace& workspace, uint64_t total_shards) {
  std::vector<ShardAssignment> assignment;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    assignment.push_back({repo.alias, shard_of(repo.alias, total_shards)});
  }
  return assignment;
}

std::optional<ShardState> build_shard_state(const std::vector<ShardAssignment>& assignment, uint64_t shard_id,
                                            uint64_t max_open_dbs, const config::LoadedWorkspace& workspace,
                                            const config::ZarnConfig& config,
                                            std::shared_ptr<db::Pool> registry) {
  std::vector<const config::ResolvedRepo*> mine;
  for (const ShardAssignment& entry : assignment) {
    if (entry.shard_id != shard_id) continue;
    if (const config::ResolvedRepo* repo = repo_named(workspace, entry.alias)) mine.push_back(repo);
  }
  if (mine.empty()) return std::nullopt;

  const config::ResolvedRepo& first = *mine.front();
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(first.repo_path)));
  db->set_query_stemming(config.query_stemming);
  auto repos = std::make_shared<socket_server::Locked<std::vector<socket_server::ServedRepo>>>(
      std::vector<socket_server::ServedRepo>{{first.alias, first.repo_path, std::move(db)}});

  std::unordered_map<std::string, db::RepoRegistration> registered;
  for (const config::ResolvedRepo* repo : mine) {
    registered.emplace(repo->alias, db::RepoRegistration{utils::index_db_path(repo->repo_path).string()});
  }
  std::unordered_set<std::string> pinned{first.alias};
  for (std::string& hub : served_hubs(registry.get(), workspace.id, registered))
    pinned.insert(std::move(hub));

  socket_server::ServerState state =
      socket_server::new_server_state(repos, 0, std::move(registry), workspace.id);
  state.repo_cache = std::make_shared<db::RepoCache>(std::move(registered), std::move(pinned),
                                                     std::max<uint64_t>(max_open_dbs, 1));
  state.memory_enabled = false;
  socket_server::set_repo_lists(state, config.priority_paths, config.depriority_paths);
  state.output_mode = config.output_mode;
  if (state.output_mode == socket_server::kV2OutputMode) socket_server::set_primary_from_first_repo(state);
  return ShardState{std::move(state), mine.size()};
}

void run_shard_server(const ShardOptions& options, std::stop_token stop) {
  const fs::path root = shard_root(options.workspace);
  const config::ZarnConfig config = settings_of(root);
  std::shared_ptr<db::Pool> registry = multi_repo::open_registry();
  const config::LoadedWorkspace workspace =
      with_context("shard requires <workspace>/.zarn/workspace.json",
                   [&] { return config::load_workspace(root / ".zarn" / "workspace.json"); });
  const uint64_t total = options.total_shards < 0 ? 0 : static_cast<uint64_t>(options.total_shards);
  std::optional<ShardState> shard =
      options.shard_id < 0
          ? std::nullopt
          : build_shard_state(assign_shards(workspace, total), static_cast<uint64_t>(options.shard_id),
                              options.max_open_dbs, workspace, config, std::move(registry));
  if (!shard) {
    throw Error::format("shard {}: no repos assigned (of {} total shards)", options.shard_id,
                        options.total_shards);
  }
  log::info(kLogTarget, "shard {}: serving {} repo(s) on {}", options.shard_id, shard->assigned,
            options.bind);
  socket_server::serve_tcp(shard->state, options.bind, std::move(stop));
}

}  // namespace zarn::daemon
