// The registry's file: its schema, opened and migrated.

#include "base/error.hpp"
#include "db/graph_db/schema.hpp"
#include "multi_repo/registry.hpp"
#include "utils/paths.hpp"

namespace zarn::multi_repo {
namespace {

constexpr size_t kMaxConnections = 10;
constexpr std::chrono::milliseconds kBusyTimeout{10'000};
constexpr std::string_view kSchemaVersion = "3";

// No line but a statement's last ends in ";": the script is split at those lines.
constexpr std::string_view kRegistrySchema = R"sql(PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
PRAGMA foreign_keys=ON;
CREATE TABLE IF NOT EXISTS workspaces (
    id TEXT PRIMARY KEY,
    name TEXT NOT NULL,
    config_path TEXT NOT NULL UNIQUE,
    created_at INTEGER NOT NULL
);
CREATE TABLE IF NOT EXISTS workspace_repos (
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    alias TEXT NOT NULL,
    repo_path TEXT NOT NULL,
    index_db_path TEXT NOT NULL,
    languages TEXT NOT NULL DEFAULT '[]',
    role TEXT NOT NULL DEFAULT 'provider',
    PRIMARY KEY (workspace_id, alias)
);
CREATE TABLE IF NOT EXISTS cross_repo_edges (
    id INTEGER PRIMARY KEY AUTOINCREMENT,
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    source_repo TEXT NOT NULL,
    source_fqn TEXT NOT NULL,
    target_repo TEXT NOT NULL,
    target_fqn TEXT NOT NULL,
    type TEXT NOT NULL,
    confidence REAL NOT NULL DEFAULT 1.0,
    UNIQUE (workspace_id, source_repo, source_fqn, target_repo, target_fqn, type)
);
CREATE INDEX IF NOT EXISTS idx_xedge_source ON cross_repo_edges (workspace_id, source_repo, source_fqn);
CREATE INDEX IF NOT EXISTS idx_xedge_target ON cross_repo_edges (workspace_id, target_repo, target_fqn);
CREATE INDEX IF NOT EXISTS idx_xedge_workspace ON cross_repo_edges (workspace_id);
CREATE TABLE IF NOT EXISTS registry_meta (
    key TEXT PRIMARY KEY,
    value TEXT NOT NULL
);
CREATE TABLE IF NOT EXISTS repo_shards (
    workspace_id TEXT NOT NULL REFERENCES workspaces(id) ON DELETE CASCADE,
    alias TEXT NOT NULL,
    shard_id INTEGER NOT NULL DEFAULT 0,
    shard_endpoint TEXT,
    status TEXT NOT NULL DEFAULT 'active',
    last_indexed_sha TEXT,
    index_state TEXT NOT NULL DEFAULT 'queued',
    routing_terms TEXT,
    PRIMARY KEY (workspace_id, alias)
);
CREATE INDEX IF NOT EXISTS idx_repo_shards_shard ON repo_shards (shard_id);
)sql";

std::optional<std::string> stored_version(db::Pool& pool) {
  try {
    return pool.acquire()
        ->prepare("SELECT value FROM registry_meta WHERE key = 'registry_schema_version'")
        .scalar_text();
  } catch (const Error&) {
    return std::nullopt;
  }
}

// Registries from before routing terms lack the column; on a current one the ALTER fails harmlessly.
void migrate(db::Pool& pool) {
  if (stored_version(pool) == kSchemaVersion) return;
  auto lease = pool.acquire();
  try {
    lease->execute("ALTER TABLE repo_shards ADD COLUMN routing_terms TEXT");
  } catch (const Error&) {
  }
  lease->prepare("INSERT OR REPLACE INTO registry_meta (key, value) VALUES ('registry_schema_version', ?)")
      .bind_all(kSchemaVersion)
      .run();
}

}  // namespace

fs::path registry_path() {
  return utils::home_dir().value_or(".") / ".zarn" / "registry.db";
}

std::unique_ptr<db::Pool> open_registry() {
  return open_registry_at(registry_path());
}

std::unique_ptr<db::Pool> open_registry_at(const fs::path& path) {
  if (path.has_parent_path()) {
    std::error_code ec;
    fs::create_directories(path.parent_path(), ec);
    if (ec) throw Error(ec.message()).context(fmt::format("Cannot create {}", path.parent_path().string()));
  }
  db::PoolOptions options;
  options.connection.path = path;
  options.connection.busy_timeout = kBusyTimeout;
  options.max_connections = kMaxConnections;
  auto pool = std::make_unique<db::Pool>(options);
  {
    auto lease = pool->acquire();
    for (const std::string& statement : db::split_sql_statements(kRegistrySchema)) lease->execute(statement);
  }
  migrate(*pool);
  return pool;
}

}  // namespace zarn::multi_repo
