#pragma once
// Finds the links between the repositories of one workspace by reading well-known files in each: API
// specifications, package manifests, `.env.example`, JSON manifests and catalogues, and top-level documents.
// It opens no index, so it gives the same answer whether or not the repositories were indexed, and it keeps
// nothing between runs. Files that are missing, unreadable or malformed give nothing and stop nothing.
// Blocks on file reads; any thread may run it.

#include <filesystem>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "config/workspace.hpp"
#include "multi_repo/cross_repo_edge.hpp"

namespace zarn::multi_repo {

namespace fs = std::filesystem;

// Every link kind in turn: API contracts, shared packages, environment variables, manifest references and
// document references.
std::vector<CrossRepoEdge> detect_cross_repo_links(const config::LoadedWorkspace& workspace);

// The repository holding an API specification, to every other repository, per endpoint ("GET /users").
std::vector<CrossRepoEdge> detect_api_contracts(const config::LoadedWorkspace& workspace);
// The repository whose package.json declares a package, to each repository that depends on it.
std::vector<CrossRepoEdge> detect_shared_types(const config::LoadedWorkspace& workspace);
// The repository whose `.env.example` defines a variable, to each other repository whose code reads it.
std::vector<CrossRepoEdge> detect_env_contracts(const config::LoadedWorkspace& workspace);
// The names that `.env.example` in the repository's folder defines; none when it defines none.
std::optional<std::pair<config::ResolvedRepo, std::set<std::string>>> read_env_example_vars(
    const config::ResolvedRepo& repo);
// Entries of JSON manifests that name another repository, or a path into one.
std::vector<CrossRepoEdge> detect_manifest_refs(const config::LoadedWorkspace& workspace);
// Lines of a repository's top-level documents that link to another repository or a path inside one.
std::vector<CrossRepoEdge> detect_authority_refs(const config::LoadedWorkspace& workspace);

// The first repository, in workspace order and other than `skip_alias`, whose folder holds the path that
// `reference` names from `base` (cut at its first "?" or "#"). Paths that do not exist are compared in
// their lexically normal form.
std::optional<config::ResolvedRepo> resolve_path_to_repo(std::string_view reference, const fs::path& base,
                                                         const std::vector<config::ResolvedRepo>& repos,
                                                         std::string_view skip_alias);

}  // namespace zarn::multi_repo
