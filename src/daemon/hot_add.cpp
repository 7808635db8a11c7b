#include "daemon/hot_add.hpp"

#include <algorithm>
#include <iterator>
#include <optional>
#include <vector>

#include "base/error.hpp"
#include "base/log.hpp"
#include "config/repo_config.hpp"
#include "config/workspace.hpp"
#include "daemon/registration.hpp"
#include "daemon/rule_poller.hpp"
#include "daemon/secondary.hpp"
#include "db/sqlite/pool.hpp"
#include "multi_repo/registry.hpp"
#include "utils/path_components.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";
using socket_server::ServedRepo;

bool listed(const std::vector<config::ResolvedRepo>& wanted, const fs::path& root) {
  return std::any_of(wanted.begin(), wanted.end(), [&](const config::ResolvedRepo& repo) {
    return utils::same_components(repo.repo_path, root);
  });
}

bool served(const socket_server::SharedRepos& repos, const fs::path& root) {
  const std::vector<ServedRepo> entries = repos->read();
  return std::any_of(entries.begin(), entries.end(),
                     [&](const ServedRepo& entry) { return utils::same_components(entry.root, root); });
}

// The listed repositories other than the primary, in file order; none without a file. None at all (not an
// empty list) when the file exists but does not load.
std::optional<std::vector<config::ResolvedRepo>> wanted_repos(const HotAddContext& context) {
  std::vector<config::ResolvedRepo> wanted;
  if (!stamp_of(context.workspace_file).size) return wanted;
  try {
    for (config::ResolvedRepo& repo : config::load_workspace(context.workspace_file).repos) {
      if (!utils::same_components(repo.repo_path, context.root)) wanted.push_back(std::move(repo));
    }
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "workspace.json changed but failed to load: {} — keeping current repo set",
              with_causes(error));
    return std::nullopt;
  }
  return wanted;
}

void unload_unlisted(const HotAddContext& context, const std::vector<config::ResolvedRepo>& wanted) {
  std::vector<ServedRepo> secondaries = context.repos->read();
  if (!secondaries.empty()) secondaries.erase(secondaries.begin());
  for (const ServedRepo& repo : secondaries) {
    if (listed(wanted, repo.root)) continue;
    log::info(kLogTarget, "Repo '{}' removed from workspace — unloading (its index files on disk are kept)",
              repo.alias);
    if (context.watchers) context.watchers->stop(repo.root);
    std::vector<ServedRepo> removed;  // their databases close after the lock
    context.repos->update([&](std::vector<ServedRepo>& entries) {
      if (entries.empty()) return;
      // Entry 0 is the primary, whatever the file says.
      auto gone = std::stable_partition(entries.begin() + 1, entries.end(), [&](const ServedRepo& e) {
        return !utils::same_components(e.root, repo.root);
      });
      std::move(gone, entries.end(), std::back_inserter(removed));
      entries.erase(gone, entries.end());
    });
  }
}

void attach_listed(const HotAddContext& context, const std::vector<config::ResolvedRepo>& wanted,
                   const config::ZarnConfig& config) {
  for (const config::ResolvedRepo& repo : wanted) {
    if (served(context.repos, repo.repo_path)) continue;
    if (utils::starts_with_components(repo.repo_path, context.root)) {
      log::info(
          kLogTarget,
          "Added repo '{}' is nested inside the primary — indexing it now; the next reconcile pass prunes "
          "its files from the primary index",
          repo.alias);
    }
    std::shared_ptr<db::GraphDb> db = start_secondary_repo(repo, config);
    if (!db) {
      log::warn(kLogTarget,
                "Hot-add failed for '{}' — will retry on the next workspace.json change or daemon restart",
                repo.alias);
      continue;
    }
    context.repos->update([&](std::vector<ServedRepo>& entries) {
      entries.push_back({repo.alias, repo.repo_path, db});
    });
    if (context.watchers) context.watchers->start(repo.alias, repo.repo_path);
    log::info(kLogTarget, "Connected repo '{}' indexed and now served (hot-add)", repo.alias);
  }
}

void refresh_registry(const HotAddContext& context) {
  if (!stamp_of(context.workspace_file).size) return;
  std::shared_ptr<db::Pool> registry;
  try {
    registry = multi_repo::open_registry();
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to open workspace registry: {}", with_causes(error));
    return;
  }
  config::LoadedWorkspace workspace;
  try {
    workspace = config::load_workspace(context.workspace_file);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to load workspace.json: {}", with_causes(error));
    return;
  }
  try {
    multi_repo::register_workspace(*registry, workspace);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to register workspace in registry: {}", with_causes(error));
  }
  const uint64_t count = store_links(*registry, workspace);
  // The previous registry closes after the lock, with `registry`.
  context.attached->update([&](socket_server::AttachedServices& attached) {
    std::swap(attached.registry, registry);
    attached.workspace_id = workspace.id;
    attached.cross_repo_edges = count;
  });
}

}  // namespace

void hot_add_workspace(const HotAddContext& context) {
  std::optional<std::vector<config::ResolvedRepo>> wanted = wanted_repos(context);
  if (!wanted) return;
  unload_unlisted(context, *wanted);
  config::ZarnConfig config;
  try {
    config = config::load_repo_config(context.root);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Cannot load config for workspace hot-add: {}", with_causes(error));
    return;
  }
  attach_listed(context, *wanted, config);
  refresh_registry(context);
}

}  // namespace zarn::daemon
