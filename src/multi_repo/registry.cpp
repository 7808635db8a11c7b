// The registry's reads and writes.

#include "multi_repo/registry.hpp"

#include "base/json.hpp"
#include "base/text.hpp"
#include "base/time.hpp"
#include "db/sqlite/transaction.hpp"

namespace zarn::multi_repo {
namespace {

constexpr std::string_view kEdgeColumns =
    "workspace_id, source_repo, source_fqn, target_repo, target_fqn, type, confidence";

std::string path_text(const fs::path& path) {
  return text::to_valid_utf8(path.native());
}

CrossRepoEdge edge_row(const db::Statement& row) {
  return {row.text(0),
          row.text(1),
          row.text(2),
          row.text(3),
          row.text(4),
          row.text(5),
          static_cast<float>(row.real(6))};
}

std::vector<CrossRepoEdge> edge_rows(db::Statement&& statement) {
  std::vector<CrossRepoEdge> edges;
  while (statement.step()) edges.push_back(edge_row(statement));
  return edges;
}

void insert_edge(db::Connection& connection, const CrossRepoEdge& edge) {
  connection
      .prepare(
          "INSERT OR IGNORE INTO cross_repo_edges (workspace_id, source_repo, source_fqn, target_repo, "
          "target_fqn, type, confidence) VALUES (?, ?, ?, ?, ?, ?, ?)")
      .bind_all(edge.workspace_id, edge.source_repo, edge.source_fqn, edge.target_repo, edge.target_fqn,
                edge.edge_type, edge.confidence)
      .run();
}

}  // namespace

void register_workspace(db::Pool& pool, const config::LoadedWorkspace& workspace) {
  db::Transaction tx(pool);
  tx->prepare(
        "INSERT INTO workspaces (id, name, config_path, created_at) VALUES (?, ?, ?, ?) "
        "ON CONFLICT(id) DO UPDATE SET name = excluded.name, config_path = excluded.config_path")
      .bind_all(workspace.id, workspace.name, workspace.config_path,
                time::unix_seconds(time::SystemClock::now()))
      .run();
  for (const config::ResolvedRepo& repo : workspace.repos) {
    tx->prepare(
          "INSERT INTO workspace_repos (workspace_id, alias, repo_path, index_db_path, languages, role) "
          "VALUES (?, ?, ?, ?, ?, ?) ON CONFLICT(workspace_id, alias) DO UPDATE SET "
          "repo_path = excluded.repo_path, index_db_path = excluded.index_db_path, "
          "languages = excluded.languages, role = excluded.role")
        .bind_all(workspace.id, repo.alias, path_text(repo.repo_path), path_text(repo.index_db_path),
                  json::compact(Json(repo.languages)), repo.role)
        .run();
  }
  tx.commit();
}

void set_shard_state(db::Pool& pool, std::string_view workspace_id, std::string_view alias,
                     std::string_view state, const std::optional<std::string>& commit) {
  pool.acquire()
      ->prepare(
          "INSERT INTO repo_shards (workspace_id, alias, index_state, last_indexed_sha) VALUES (?, ?, ?, ?) "
          "ON CONFLICT(workspace_id, alias) DO UPDATE SET index_state = excluded.index_state, "
          "last_indexed_sha = COALESCE(excluded.last_indexed_sha, last_indexed_sha)")
      .bind_all(workspace_id, alias, state, commit)
      .run();
}

void set_routing_terms(db::Pool& pool, std::string_view workspace_id, std::string_view alias,
                       std::string_view terms) {
  pool.acquire()
      ->prepare(
          "INSERT INTO repo_shards (workspace_id, alias, routing_terms) VALUES (?, ?, ?) "
          "ON CONFLICT(workspace_id, alias) DO UPDATE SET routing_terms = excluded.routing_terms")
      .bind_all(workspace_id, alias, terms)
      .run();
}

std::vector<RepoShard> list_repo_shards(db::Pool& pool, std::string_view workspace_id) {
  auto lease = pool.acquire();
  auto rows = lease->prepare(
      "SELECT workspace_id, alias, shard_id, shard_endpoint, status, last_indexed_sha, index_state, "
      "routing_terms FROM repo_shards WHERE workspace_id = ? ORDER BY shard_id, alias");
  rows.bind_all(workspace_id);
  std::vector<RepoShard> shards;
  while (rows.step()) {
    shards.push_back({rows.text(0), rows.text(1), rows.integer(2), rows.optional_text(3), rows.text(4),
                      rows.optional_text(5), rows.text(6), rows.optional_text(7)});
  }
  return shards;
}

int64_t count_cross_repo_edges(db::Pool& pool, std::string_view workspace_id) {
  return pool.acquire()
      ->prepare("SELECT COUNT(*) FROM cross_repo_edges WHERE workspace_id = ?")
      .bind_all(workspace_id)
      .scalar_integer()
      .value_or(0);
}

void insert_cross_repo_edge(db::Pool& pool, const CrossRepoEdge& edge) {
  insert_edge(*pool.acquire(), edge);
}

int64_t insert_cross_repo_edges(db::Pool& pool, const std::vector<CrossRepoEdge>& edges) {
  if (edges.empty()) return 0;
  db::Transaction tx(pool);
  int64_t added = 0;
  for (const CrossRepoEdge& edge : edges) {
    with_context(
        fmt::format("{}::{} -> {}::{}", edge.source_repo, edge.source_fqn, edge.target_repo, edge.target_fqn),
        [&] { insert_edge(*tx, edge); });
    added += tx->changes();
  }
  tx.commit();
  return added;
}

std::vector<CrossRepoEdge> cross_repo_edges_for_workspace(db::Pool& pool, std::string_view workspace_id) {
  auto lease = pool.acquire();
  return edge_rows(
      lease->prepare(fmt::format("SELECT {} FROM cross_repo_edges WHERE workspace_id = ?", kEdgeColumns))
          .bind_all(workspace_id));
}

std::vector<CrossRepoEdge> cross_repo_edges_for_repo(db::Pool& pool, std::string_view workspace_id,
                                                     std::string_view alias) {
  auto lease = pool.acquire();
  return edge_rows(lease
                       ->prepare(fmt::format("SELECT {} FROM cross_repo_edges WHERE workspace_id = ? AND "
                                             "(source_repo = ? OR target_repo = ?)",
                                             kEdgeColumns))
                       .bind_all(workspace_id, alias, alias));
}

std::vector<std::pair<std::string, int64_t>> consumed_repos(db::Pool& pool, std::string_view workspace_id,
                                                            int64_t min_consumers) {
  auto lease = pool.acquire();
  auto rows = lease->prepare(
      "SELECT target_repo, COUNT(DISTINCT source_repo) AS consumers FROM cross_repo_edges "
      "WHERE workspace_id = ? AND target_repo <> source_repo GROUP BY target_repo "
      "HAVING consumers >= ? ORDER BY consumers DESC, target_repo");
  rows.bind_all(workspace_id, min_consumers);
  std::vector<std::pair<std::string, int64_t>> out;
  while (rows.step()) out.emplace_back(rows.text(0), rows.integer(1));
  return out;
}

}  // namespace zarn::multi_repo
