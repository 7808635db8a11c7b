// Manifest references: entries of a repository's JSON manifests and catalogues that name another repository
// of the workspace, or a path into one.

#include <array>

#include "base/json.hpp"
#include "multi_repo/cross_repo.hpp"
#include "multi_repo/cross_repo/internal.hpp"
#include "parser/language.hpp"

namespace zarn::multi_repo {
namespace {

// Folders whose JSON files are build output, vendored packages or our own data, never manifests.
constexpr std::array<std::string_view, 6> kSkippedFolders = {"/node_modules/", "/.git/",  "/target/",
                                                             "/dist/",         "/build/", "/.zarn/"};
constexpr std::array<std::string_view, 3> kRepoKeys = {"repo", "target_repo", "target"};
constexpr std::array<std::string_view, 3> kReferenceKeys = {"path", "ref", "url"};
constexpr float kNamedConfidence = 1.0F;
constexpr float kPathConfidence = 0.85F;

// Tested on a folder's path below the repository, so that the repository's own location never counts.
bool in_skipped_folder(std::string_view relative) {
  const std::string slashed = "/" + std::string(relative) + "/";
  for (std::string_view marker : kSkippedFolders) {
    if (slashed.find(marker) != std::string::npos) return true;
  }
  return false;
}

std::vector<Json> entries_of(const Json& root) {
  std::vector<Json> entries;
  if (root.is_array()) return root.get<std::vector<Json>>();
  if (!root.is_object()) return entries;
  for (const Json& value : root) {
    if (value.is_array()) {
      entries.insert(entries.end(), value.begin(), value.end());
    } else if (value.is_object()) {
      entries.push_back(value);
    }
  }
  return entries;
}

std::optional<std::string> string_member(const Json& object, std::string_view key) {
  auto it = object.find(key);
  if (it == object.end() || !it->is_string()) return std::nullopt;
  return it->get<std::string>();
}

std::string entry_name(const Json& entry) {
  if (auto name = string_member(entry, "name")) return *name;
  return string_member(entry, "id").value_or("anon");
}

// The first reference key that is present decides: its text, or the entry's name when it is no text.
std::string reference_text(const Json& entry, const std::string& name) {
  for (std::string_view key : kReferenceKeys) {
    if (entry.contains(key)) return string_member(entry, key).value_or(name);
  }
  return name;
}

const config::ResolvedRepo* repo_named(const config::LoadedWorkspace& workspace, std::string_view alias) {
  for (const config::ResolvedRepo& repo : workspace.repos) {
    if (repo.alias == alias) return &repo;
  }
  return nullptr;
}

void entry_edges(const config::LoadedWorkspace& workspace, const config::ResolvedRepo& owner,
                 const utils::WalkEntry& manifest, const Json& entry, std::vector<CrossRepoEdge>& edges) {
  const std::string name = entry_name(entry);
  const std::string source_fqn = "manifest::" + manifest.path + "#" + name;
  for (std::string_view key : kRepoKeys) {
    std::optional<std::string> alias = string_member(entry, key);
    if (!alias || *alias == owner.alias) continue;
    if (const config::ResolvedRepo* target = repo_named(workspace, *alias)) {
      edges.push_back(cross_repo::edge(workspace, owner, source_fqn, *target,
                                       "ref::" + reference_text(entry, name), "MANIFEST_REF",
                                       kNamedConfidence));
    }
  }
  std::optional<std::string> path = string_member(entry, "path");
  if (!path || (path->find("..") == std::string::npos && !path->starts_with('/'))) return;
  const fs::path base =
      manifest.full_path.has_parent_path() ? manifest.full_path.parent_path() : owner.repo_path;
  if (auto target = resolve_path_to_repo(*path, base, workspace.repos, owner.alias)) {
    edges.push_back(cross_repo::edge(workspace, owner, source_fqn, *target, "path::" + *path, "MANIFEST_REF",
                                     kPathConfidence));
  }
}

}  // namespace

std::vector<CrossRepoEdge> detect_manifest_refs(const config::LoadedWorkspace& workspace) {
  std::vector<CrossRepoEdge> edges;
  for (const config::ResolvedRepo& repo : workspace.repos) {
    for (const utils::WalkEntry& file : cross_repo::repository_files(repo.repo_path, in_skipped_folder)) {
      if (parser::detect_language(file.path) != parser::Language::JsonManifest) continue;
      std::optional<Json> root = cross_repo::read_json(file.full_path);
      if (!root) continue;
      for (const Json& entry : entries_of(*root)) {
        if (entry.is_object() && !entry.empty()) entry_edges(workspace, repo, file, entry, edges);
      }
    }
  }
  return edges;
}

}  // namespace zarn::multi_repo
