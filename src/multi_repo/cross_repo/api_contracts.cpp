// API contracts: every endpoint of a repository's API specification links it to every other repository.

#include <array>

#include "base/json.hpp"
#include "base/log.hpp"
#include "base/text.hpp"
#include "base/yaml.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "utils/path_components.hpp"

namespace zarn::multi_repo {
namespace {

using cross_repo::kLogTarget;

constexpr std::array<std::string_view, 7> kSpecNames = {
    "openapi.yaml", "openapi.yml", "swagger.json", "swagger.yaml", "api.yaml", "api.yml", "openapi.json"};
constexpr std::array<std::string_view, 4> kSpecFolders = {"src", "api", "docs", "spec"};
constexpr float kConfidence = 0.8F;

std::vector<fs::path> spec_candidates(const fs::path& repo) {
  std::vector<fs::path> found;
  for (std::string_view name : kSpecNames) {
    if (utils::path_exists(repo / name)) found.push_back(repo / name);
    for (std::string_view folder : kSpecFolders) {
      if (utils::path_exists(repo / folder / name)) found.push_back(repo / folder / name);
    }
  }
  return found;
}

std::optional<Json> read_spec(const fs::path& path) {
  std::optional<std::string> text = cross_repo::read_text(path);
  if (!text) return std::nullopt;
  if (path.extension() == ".json") return json::try_parse(*text, {.reject_duplicate_keys = false});
  try {
    return yaml::parse(*text);
  } catch (const Error&) {
    return std::nullopt;
  }
}

// "GET /users/{id}" for each key under each path: every key counts, not only the HTTP methods.
std::vector<std::string> endpoints(const fs::path& spec) {
  std::optional<Json> root = read_spec(spec);
  std::vector<std::string> out;
  if (!root || !root->is_object()) return out;
  auto paths = root->find("paths");
  if (paths == root->end() || !paths->is_object()) return out;
  for (const auto& [path, operations] : paths->items()) {
    if (!operations.is_object()) continue;
    for (const auto& [operation, unused] : operations.items()) {
      out.push_back(text::to_upper(operation) + " " + path);
    }
  }
  return out;
}

}  // namespace

std::vector<CrossRepoEdge> detect_api_contracts(const config::LoadedWorkspace& workspace) {
  std::vector<CrossRepoEdge> edges;
  for (const config::ResolvedRepo& provider : workspace.repos) {
    for (const fs::path& spec : spec_candidates(provider.repo_path)) {
      const std::vector<std::string> found = endpoints(spec);
      log::debug(kLogTarget, "Found {} OpenAPI endpoints in {}", found.size(), spec.string());
      for (const config::ResolvedRepo& consumer : workspace.repos) {
        if (consumer.alias == provider.alias) continue;
        for (const std::string& endpoint : found) {
          edges.push_back(cross_repo::edge(workspace, provider, "openapi::" + endpoint, consumer,
                                           "consumer::" + endpoint, "API_CONTRACT", kConfidence));
        }
      }
    }
  }
  return edges;
}

}  // namespace zarn::multi_repo
