#pragma once
// The per-user registry, `<home>/.zarn/registry.db`: every multi-repository workspace the user has opened,
// its repositories, the links found between them, and one routing row per repository for sharded serving.
// All of a user's processes share the file; SQLite's WAL mode and a 10-second busy timeout arbitrate. Rows
// are never deleted: a repository dropped from its workspace file keeps its rows, and links are only added.
// Any thread may call; each operation is one statement, but for the two writers of many rows, each one
// transaction.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "config/workspace.hpp"
#include "db/sqlite/pool.hpp"
#include "multi_repo/cross_repo_edge.hpp"

namespace zarn::multi_repo {

namespace fs = std::filesystem;

// A repository's routing row. This system writes only `index_state` and `routing_terms`; the shard fields
// keep their defaults and are only read.
struct RepoShard {
  std::string workspace_id;
  std::string alias;
  int64_t shard_id = 0;
  std::optional<std::string> shard_endpoint;
  std::string status;
  std::optional<std::string> last_indexed_sha;
  std::string index_state;
  std::optional<std::string> routing_terms;  // space-joined top symbol names
};

// `<home>/.zarn/registry.db`, or `.zarn/registry.db` under the current folder when there is no home.
fs::path registry_path();

// Creates the folder and the file when missing, the schema, and migrates an older file. Throws the
// database's error.
std::unique_ptr<db::Pool> open_registry();
// The same at a given file, for tests and for callers that keep the registry elsewhere.
std::unique_ptr<db::Pool> open_registry_at(const fs::path& path);

// Inserts or updates the workspace and each of its repositories, all or nothing. The first `created_at`
// stays.
void register_workspace(db::Pool& pool, const config::LoadedWorkspace& workspace);

// Sets a repository's `index_state`; `commit`, when given, replaces the stored `last_indexed_sha`.
void set_shard_state(db::Pool& pool, std::string_view workspace_id, std::string_view alias,
                     std::string_view state, const std::optional<std::string>& commit);
void set_routing_terms(db::Pool& pool, std::string_view workspace_id, std::string_view alias,
                       std::string_view terms);
// Ordered by shard, then alias.
std::vector<RepoShard> list_repo_shards(db::Pool& pool, std::string_view workspace_id);

int64_t count_cross_repo_edges(db::Pool& pool, std::string_view workspace_id);
// A link already stored is skipped.
void insert_cross_repo_edge(db::Pool& pool, const CrossRepoEdge& edge);
// Stores every link in one transaction; returns how many were new.
int64_t insert_cross_repo_edges(db::Pool& pool, const std::vector<CrossRepoEdge>& edges);
// In the database's order.
std::vector<CrossRepoEdge> cross_repo_edges_for_workspace(db::Pool& pool, std::string_view workspace_id);
// The links whose source or target is the repository, in the database's order.
std::vector<CrossRepoEdge> cross_repo_edges_for_repo(db::Pool& pool, std::string_view workspace_id,
                                                     std::string_view alias);
// The repositories that at least `min_consumers` other repositories link to, with that count; most used
// first, then by alias.
std::vector<std::pair<std::string, int64_t>> consumed_repos(db::Pool& pool, std::string_view workspace_id,
                                                            int64_t min_consumers);

}  // namespace zarn::multi_repo
