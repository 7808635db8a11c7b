// Shared packages: a repository whose package.json declares a package name, to each repository that
// depends on it.

#include <array>
#include <map>

#include "base/json.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

constexpr std::array<std::string_view, 3> kDependencyKeys = {"dependencies", "devDependencies",
                                                             "peerDependencies"};
constexpr float kConfidence = 0.9F;

std::optional<Json> package_json(const config::ResolvedRepo& repo) {
  const fs::path path = repo.repo_path / "package.json";
  if (!utils::path_exists(path)) return std::nullopt;
  return cross_repo::read_json(path);
}

// A name listed under two of the keys comes twice.
std::vector<std::string> dependency_names(const Json& package) {
  std::vector<std::string> names;
  if (!package.is_object()) return names;
  for (std::string_view key : kDependencyKeys) {
    auto it = package.find(key);
    if (it == package.end() || !it->is_object()) continue;
    for (const auto& [name, unused] : it->items()) names.push_back(name);
  }
  return names;
}

}  // namespace

std::vector<CrossRepoEdge> detect_shared_types(const config::LoadedWorkspace& workspace) {
  // A later repository that declares the same name takes it over.
  std::map<std::string, const config::ResolvedRepo*> providers;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    std::optional<Json> package = package_json(repo);
    if (!package || !package->is_object()) continue;
    if (auto name = package->find("name"); name != package->end() && name->is_string()) {
      providers[name->get<std::string>()] = &repo;
    }
  }
  std::vector<CrossRepoEdge> edges;
  if (providers.empty()) return edges;
  for (const config::ResolvedRepo& consumer : workspace.repos) {
    std::optional<Json> package = package_json(consumer);
    if (!package) continue;
    for (const std::string& name : dependency_names(*package)) {
      auto provider = providers.find(name);
      if (provider == providers.end() || provider->second->alias == consumer.alias) continue;
      edges.push_back(cross_repo::edge(workspace, *provider->second, "package::" + name, consumer,
                                       "dependency::" + name, "SHARED_TYPE", kConfidence));
    }
  }
  return edges;
}

}  // namespace zarn::multi_repo
