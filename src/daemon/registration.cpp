#include "daemon/registration.hpp"

#include <algorithm>

#include "base/error.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "config/parent_ref.hpp"
#include "daemon/secondary.hpp"
#include "db/sqlite/pool.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/registry.hpp"
#include "platform/fs.hpp"
#include "utils/path_components.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::daemon {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::daemon";

// Appends `repo` to the daemon's list unless a repository of that root is served already.
void share(const socket_server::SharedRepos& shared, const socket_server::ServedRepo& repo,
           size_t workspace_repos) {
  shared->update([&](std::vector<socket_server::ServedRepo>& served) {
    for (const socket_server::ServedRepo& entry : served) {
      if (utils::same_components(entry.root, repo.root)) return;
    }
    served.push_back(repo);
    log::info(kLogTarget, "Secondary repo '{}' now served ({} of {} workspace repos live)", repo.alias,
              served.size(), workspace_repos);
  });
}

bool has_metadata(const fs::path& path) {
  try {
    return platform::file_info(path).has_value();
  } catch (const std::exception&) {
    return false;
  }
}

}  // namespace

std::string primary_alias(const fs::path& root) {
  std::string name = root.filename().string();
  return name.empty() || !text::is_valid_utf8(name) ? "primary" : name;
}

std::optional<fs::path> find_workspace_file(const fs::path& root) {
  const fs::path own = utils::zarn_file(root, "workspace.json");
  if (has_metadata(own)) return own;
  std::optional<std::string> text =
      platform::read_regular_file(utils::zarn_file(root, "parent_workspace.json"));
  if (!text) return std::nullopt;
  fs::path parent;
  try {
    parent = config::parse_parent_ref(*text).workspace_config;
  } catch (const std::exception&) {
    return std::nullopt;
  }
  if (!has_metadata(parent)) {
    log::warn(kLogTarget, "Parent workspace config not found: {}", parent.string());
    return std::nullopt;
  }
  // The pointer comes with the clone: it counts only for a workspace that lists this repository.
  if (!config::parent_workspace_file(root)) {
    log::warn(kLogTarget, "Parent workspace config {} left out: it does not list {}", parent.string(),
              root.string());
    return std::nullopt;
  }
  log::info(kLogTarget, "Using parent workspace config: {}", parent.string());
  return parent;
}

uint64_t store_links(db::Pool& registry, const config::LoadedWorkspace& workspace) {
  try {
    const std::vector<multi_repo::CrossRepoEdge> links = multi_repo::detect_cross_repo_links(workspace);
    try {
      multi_repo::insert_cross_repo_edges(registry, links);
    } catch (const std::exception& error) {
      log::warn(kLogTarget, "Failed to persist cross-repo edge: {}", with_causes(error));
    }
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Cross-repo detection failed: {}", with_causes(error));
  }
  try {
    return static_cast<uint64_t>(multi_repo::count_cross_repo_edges(registry, workspace.id));
  } catch (const std::exception&) {
    return 0;
  }
}

PrimaryRegistration register_primary_workspace(const fs::path& root, std::shared_ptr<db::GraphDb> db,
                                               const config::ZarnConfig& config,
                                               const socket_server::SharedRepos& shared) {
  PrimaryRegistration result;
  result.served.push_back({primary_alias(root), root, std::move(db)});
  const std::optional<fs::path> workspace_file = find_workspace_file(root);
  if (!workspace_file) return result;
  try {
    result.registry = multi_repo::open_registry();
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to open workspace registry: {}", with_causes(error));
    return result;
  }
  config::LoadedWorkspace workspace;
  try {
    workspace = config::load_workspace(*workspace_file);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to load workspace.json: {}", with_causes(error));
    return result;
  }
  result.workspace_id = workspace.id;
  try {
    multi_repo::register_workspace(*result.registry, workspace);
  } catch (const std::exception& error) {
    log::warn(kLogTarget, "Failed to register workspace in registry: {}", with_causes(error));
  }
  // The served list counts the primary, whether or not the file lists it.
  const bool lists_primary =
      std::any_of(workspace.repos.begin(), workspace.repos.end(),
                  [&](const auto& repo) { return utils::same_components(repo.repo_path, root); });
  const size_t workspace_size = workspace.repos.size() + (lists_primary ? 0 : 1);
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (utils::same_components(repo.repo_path, root)) continue;
    std::shared_ptr<db::GraphDb> handle = start_secondary_repo(repo, config);
    if (!handle) continue;
    socket_server::ServedRepo served{repo.alias, repo.repo_path, std::move(handle)};
    if (shared) share(shared, served, workspace_size);
    result.served.push_back(std::move(served));
  }
  result.cross_repo_edges = store_links(*result.registry, workspace);
  return result;
}

}  // namespace zarn::daemon
