#include "multi_repo/workspace_index.hpp"

#include <sys/stat.h>

#include <memory>

#include "base/json.hpp"
#include "config/parent_ref.hpp"
#include "indexer/full_index.hpp"
#include "indexer/index_lock.hpp"
#include "utils/path_components.hpp"
#include "utils/paths.hpp"
#include "utils/zarn_dir.hpp"

namespace zarn::multi_repo {
namespace {

constexpr mode_t kFileMode = 0644;

fs::path workspace_file_of(const fs::path& root) {
  return utils::zarn_file(root, "workspace.json");
}

}  // namespace

std::optional<config::LoadedWorkspace> find_workspace(const fs::path& root) {
  if (utils::path_exists(workspace_file_of(root))) return config::load_workspace(workspace_file_of(root));
  if (std::optional<fs::path> parent = config::read_parent_ref(root)) {
    return config::load_workspace(workspace_file_of(*parent));
  }
  return std::nullopt;
}

std::vector<config::ResolvedRepo> other_workspace_repos(const fs::path& root) {
  const fs::path file = workspace_file_of(root);
  if (!utils::path_exists(file)) return {};
  std::vector<config::ResolvedRepo> others;
  for (config::ResolvedRepo& repo : config::load_workspace(file).repos) {
    if (!utils::same_components(repo.repo_path, root)) others.push_back(std::move(repo));
  }
  return others;
}

bool repair_parent_ref(const fs::path& repo, const fs::path& workspace_file) {
  if (config::read_parent_ref(repo)) return false;
  const Json ref{{"workspace_config", utils::canonical_or_self(fs::absolute(workspace_file)).string()}};
  utils::write_zarn_file(repo, "parent_workspace.json", json::pretty(ref), kFileMode);
  return true;
}

indexer::incremental::SyncStats index_secondary_repo(const fs::path& repo) {
  auto db = std::make_shared<db::GraphDb>(db::GraphDb::open(utils::index_db_path(repo)));
  indexer::incremental::IncrementalIndexer indexer(repo, db);
  auto guard = indexer::index_lock::acquire_unbounded(repo, indexer::index_lock::role::kIndexSecondary);
  return indexer::incremental::run_full_index(indexer);
}

}  // namespace zarn::multi_repo
