// The schema script of the index. Every statement ends a line with ";"; a trigger spans several lines and
// ends with a line "END;". No comment line may end with ";" inside a statement. Memory-mapped reads stay
// off: a database file that something truncates or overwrites in place would end every process mapping it
// with SIGBUS, where plain reads see a corrupt file that the health check rebuilds.

#include "db/graph_db/schema.hpp"

namespace zarn::db {

const std::string_view kSchemaSql = R"sql(
PRAGMA journal_mode=WAL;
PRAGMA synchronous=NORMAL;
PRAGMA cache_size=-64000;
PRAGMA mmap_size=0;
PRAGMA foreign_keys=ON;
PRAGMA temp_store=MEMORY;

CREATE TABLE IF NOT EXISTS meta (
  key TEXT PRIMARY KEY,
  value TEXT NOT NULL
);

CREATE TABLE IF NOT EXISTS file_cache (
  file_path TEXT PRIMARY KEY,
  blake3_hash TEXT NOT NULL,
  last_indexed_at INTEGER NOT NULL,
  node_count INTEGER NOT NULL DEFAULT 0,
  parse_error_line INTEGER
);

CREATE TABLE IF NOT EXISTS nodes (
  id TEXT PRIMARY KEY,
  type TEXT NOT NULL,
  name TEXT NOT NULL,
  fqn TEXT NOT NULL UNIQUE,
  file_path TEXT NOT NULL,
  start_line INTEGER NOT NULL,
  end_line INTEGER NOT NULL,
  signature TEXT,
  return_type TEXT,
  docstring TEXT,
  is_exported INTEGER NOT NULL DEFAULT 0,
  is_async INTEGER NOT NULL DEFAULT 0,
  is_test INTEGER NOT NULL DEFAULT 0,
  raw_body TEXT,
  skeleton_standard TEXT,
  skeleton_minimal TEXT,
  language TEXT NOT NULL DEFAULT 'unknown',
  search_text TEXT,
  FOREIGN KEY (file_path) REFERENCES file_cache(file_path) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS edges (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  source_id TEXT NOT NULL,
  target_id TEXT NOT NULL,
  type TEXT NOT NULL,
  call_site_line INTEGER,
  confidence REAL NOT NULL DEFAULT 1.0,
  FOREIGN KEY (source_id) REFERENCES nodes(id) ON DELETE CASCADE,
  FOREIGN KEY (target_id) REFERENCES nodes(id) ON DELETE CASCADE
);

-- An import of a whole folder reaches every exported node of the files directly in it. One row stands for
-- all those edges, which edge_links spells out: a package that thousands of files import would otherwise
-- be thousands of rows a file. The folder is root-relative with a trailing "/", or empty for the root;
-- folder_end is the least text above every path under it, so that its files are one range of paths.
CREATE TABLE IF NOT EXISTS folder_imports (
  id INTEGER PRIMARY KEY,
  source_id TEXT NOT NULL,
  folder TEXT NOT NULL,
  folder_end TEXT NOT NULL,
  call_site_line INTEGER,
  confidence REAL NOT NULL,
  FOREIGN KEY (source_id) REFERENCES nodes(id) ON DELETE CASCADE
);

CREATE TABLE IF NOT EXISTS stale_refs (
  node_id TEXT PRIMARY KEY NOT NULL,
  stale_since INTEGER NOT NULL,
  reason TEXT NOT NULL DEFAULT 'dependency_changed'
);

CREATE VIRTUAL TABLE IF NOT EXISTS nodes_fts USING fts5(
  name, fqn, docstring, signature, search_text,
  content='nodes', content_rowid='rowid', tokenize='unicode61 remove_diacritics 2'
);

CREATE VIRTUAL TABLE IF NOT EXISTS files_fts USING fts5(
  file_path UNINDEXED, path_words, words, tokenize='unicode61 remove_diacritics 2'
);

CREATE TRIGGER IF NOT EXISTS nodes_ai AFTER INSERT ON nodes BEGIN
  INSERT INTO nodes_fts(rowid, name, fqn, docstring, signature, search_text)
    VALUES (new.rowid, new.name, new.fqn, new.docstring, new.signature, new.search_text);
END;

CREATE TRIGGER IF NOT EXISTS nodes_ad AFTER DELETE ON nodes BEGIN
  INSERT INTO nodes_fts(nodes_fts, rowid, name, fqn, docstring, signature, search_text)
    VALUES ('delete', old.rowid, old.name, old.fqn, old.docstring, old.signature, old.search_text);
END;

CREATE TRIGGER IF NOT EXISTS nodes_au AFTER UPDATE ON nodes BEGIN
  INSERT INTO nodes_fts(nodes_fts, rowid, name, fqn, docstring, signature, search_text)
    VALUES ('delete', old.rowid, old.name, old.fqn, old.docstring, old.signature, old.search_text);
  INSERT INTO nodes_fts(rowid, name, fqn, docstring, signature, search_text)
    VALUES (new.rowid, new.name, new.fqn, new.docstring, new.signature, new.search_text);
END;

CREATE TABLE IF NOT EXISTS co_change_edges (
  file_a TEXT NOT NULL,
  file_b TEXT NOT NULL,
  coupling_score REAL NOT NULL,
  shared_commits INTEGER NOT NULL,
  updated_at INTEGER NOT NULL,
  PRIMARY KEY (file_a, file_b)
);

CREATE TABLE IF NOT EXISTS file_lineage (
  file_path TEXT PRIMARY KEY,
  commit_count INTEGER NOT NULL DEFAULT 0,
  churn_score REAL NOT NULL DEFAULT 0.0,
  last_author TEXT NOT NULL DEFAULT '',
  last_commit_ts INTEGER NOT NULL DEFAULT 0,
  updated_at INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS capsule_feedback (
  query_hash TEXT NOT NULL,
  intent TEXT NOT NULL,
  token_budget INTEGER NOT NULL,
  tokens_used INTEGER NOT NULL,
  pivot_count INTEGER NOT NULL,
  supporting_count INTEGER NOT NULL,
  follow_up_queries INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  PRIMARY KEY (query_hash, created_at)
);

CREATE TABLE IF NOT EXISTS node_embeddings (
  node_id TEXT PRIMARY KEY REFERENCES nodes(id) ON DELETE CASCADE,
  vector_json TEXT NOT NULL,
  updated_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS tfidf_df (
  term TEXT PRIMARY KEY,
  df INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS lsp_edges (
  source_fqn TEXT NOT NULL,
  target_fqn TEXT NOT NULL,
  edge_type TEXT NOT NULL DEFAULT 'CALLS',
  language TEXT NOT NULL DEFAULT 'unknown',
  resolved_at INTEGER NOT NULL,
  resolution TEXT NOT NULL DEFAULT 'unknown',
  PRIMARY KEY (source_fqn, target_fqn, edge_type)
);

CREATE INDEX IF NOT EXISTS idx_nodes_file ON nodes(file_path);
CREATE INDEX IF NOT EXISTS idx_nodes_fqn ON nodes(fqn);
CREATE INDEX IF NOT EXISTS idx_nodes_name ON nodes(name);
CREATE INDEX IF NOT EXISTS idx_nodes_name_nocase ON nodes(name COLLATE NOCASE);
CREATE INDEX IF NOT EXISTS idx_nodes_search_text_pending ON nodes(id) WHERE search_text IS NULL;
CREATE INDEX IF NOT EXISTS idx_nodes_type ON nodes(type);
CREATE INDEX IF NOT EXISTS idx_nodes_language ON nodes(language);
CREATE INDEX IF NOT EXISTS idx_nodes_exported ON nodes(is_exported) WHERE is_exported = 1;
CREATE INDEX IF NOT EXISTS idx_edges_source ON edges(source_id, type);
CREATE INDEX IF NOT EXISTS idx_edges_target ON edges(target_id, type);
CREATE INDEX IF NOT EXISTS idx_edges_type ON edges(type);
CREATE INDEX IF NOT EXISTS idx_edges_source_target ON edges(source_id, target_id);
CREATE UNIQUE INDEX IF NOT EXISTS idx_folder_imports_unique ON folder_imports(source_id, folder,
  COALESCE(call_site_line, -1));
CREATE INDEX IF NOT EXISTS idx_folder_imports_folder ON folder_imports(folder, source_id, call_site_line,
  confidence);

-- Every edge: the stored ones, then one for each exported node that a folder import reaches. The second
-- kind has a negative id made of the import's and the node's row ids.
CREATE VIEW IF NOT EXISTS edge_links AS
SELECT id, source_id, target_id, type, call_site_line, confidence FROM edges
UNION ALL
SELECT -(f.id * 4294967296 + n.rowid), f.source_id, n.id, 'IMPORTS', f.call_site_line, f.confidence
FROM folder_imports f JOIN nodes n ON n.file_path >= f.folder AND n.file_path < f.folder_end
  AND rtrim(n.file_path, replace(n.file_path, '/', '')) = f.folder AND +n.is_exported = 1;

CREATE INDEX IF NOT EXISTS idx_co_change_score ON co_change_edges(coupling_score);
CREATE INDEX IF NOT EXISTS idx_lineage_churn ON file_lineage(churn_score);
CREATE INDEX IF NOT EXISTS idx_feedback_hash ON capsule_feedback(query_hash);
CREATE INDEX IF NOT EXISTS idx_lsp_edges_source ON lsp_edges(source_fqn);
CREATE INDEX IF NOT EXISTS idx_lsp_edges_target ON lsp_edges(target_fqn);

CREATE TABLE IF NOT EXISTS sessions (
  id TEXT PRIMARY KEY,
  agent_name TEXT NOT NULL DEFAULT 'unknown',
  started_at INTEGER NOT NULL,
  last_active_at INTEGER NOT NULL,
  status TEXT NOT NULL DEFAULT 'active',
  summary TEXT,
  summary_embedding TEXT,
  tool_call_count INTEGER NOT NULL DEFAULT 0,
  observation_count INTEGER NOT NULL DEFAULT 0
);

CREATE TABLE IF NOT EXISTS observations (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  type TEXT NOT NULL,
  content TEXT NOT NULL,
  embedding TEXT,
  file_paths TEXT,
  stale INTEGER NOT NULL DEFAULT 0,
  created_at INTEGER NOT NULL,
  source TEXT DEFAULT 'agent',
  confidence REAL DEFAULT 1.0,
  category TEXT,
  file_change_id INTEGER
);

CREATE VIRTUAL TABLE IF NOT EXISTS observations_fts USING fts5(
  content,
  content='observations', content_rowid='id', tokenize='porter ascii'
);

CREATE TRIGGER IF NOT EXISTS obs_ai AFTER INSERT ON observations BEGIN
  INSERT INTO observations_fts(rowid, content) VALUES (new.id, new.content);
END;

CREATE TRIGGER IF NOT EXISTS obs_ad AFTER DELETE ON observations BEGIN
  INSERT INTO observations_fts(observations_fts, rowid, content) VALUES ('delete', old.id, old.content);
END;

CREATE TRIGGER IF NOT EXISTS obs_au AFTER UPDATE ON observations BEGIN
  INSERT INTO observations_fts(observations_fts, rowid, content) VALUES ('delete', old.id, old.content);
  INSERT INTO observations_fts(rowid, content) VALUES (new.id, new.content);
END;

CREATE TABLE IF NOT EXISTS observation_node_links (
  observation_id INTEGER NOT NULL REFERENCES observations(id) ON DELETE CASCADE,
  node_id TEXT NOT NULL,
  repo_alias TEXT NOT NULL DEFAULT 'primary',
  PRIMARY KEY (observation_id, node_id, repo_alias)
);

CREATE TABLE IF NOT EXISTS tool_call_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  session_id TEXT NOT NULL,
  agent_id TEXT,
  tool_name TEXT NOT NULL,
  target_fqn TEXT,
  target_file TEXT,
  params_json TEXT,
  result_summary TEXT,
  duration_ms INTEGER,
  created_at INTEGER NOT NULL,
  repo_alias TEXT NOT NULL DEFAULT 'primary'
);

CREATE TABLE IF NOT EXISTS file_changes (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  file_path TEXT NOT NULL,
  change_type TEXT NOT NULL,
  old_hash TEXT,
  new_hash TEXT,
  detected_at INTEGER NOT NULL,
  session_id TEXT,
  correlated INTEGER NOT NULL DEFAULT 0,
  repo_alias TEXT NOT NULL DEFAULT 'primary'
);

CREATE TABLE IF NOT EXISTS ast_diffs (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  file_change_id INTEGER NOT NULL REFERENCES file_changes(id) ON DELETE CASCADE,
  symbol_fqn TEXT NOT NULL,
  diff_type TEXT NOT NULL,
  summary TEXT NOT NULL,
  old_snippet TEXT,
  new_snippet TEXT,
  detected_at INTEGER NOT NULL
);

CREATE TABLE IF NOT EXISTS project_rules (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  scope_pattern TEXT NOT NULL,
  rule_text TEXT NOT NULL,
  confidence REAL NOT NULL,
  status TEXT NOT NULL DEFAULT 'candidate',
  category TEXT,
  source_observation_ids TEXT,
  observation_count INTEGER,
  created_at INTEGER NOT NULL,
  activated_at INTEGER,
  last_validated_at INTEGER,
  invalidated_at INTEGER,
  invalidation_reason TEXT
);

CREATE INDEX IF NOT EXISTS idx_obs_session ON observations(session_id, created_at);
CREATE INDEX IF NOT EXISTS idx_obs_stale ON observations(stale);
CREATE INDEX IF NOT EXISTS idx_obs_type ON observations(type);
CREATE INDEX IF NOT EXISTS idx_sessions_status ON sessions(status, last_active_at);
CREATE INDEX IF NOT EXISTS idx_obs_node_link ON observation_node_links(node_id, repo_alias);
CREATE INDEX IF NOT EXISTS idx_tcl_session ON tool_call_log(session_id, created_at);
CREATE INDEX IF NOT EXISTS idx_tcl_fqn ON tool_call_log(target_fqn);
CREATE INDEX IF NOT EXISTS idx_tcl_time ON tool_call_log(created_at);
CREATE INDEX IF NOT EXISTS idx_tcl_tool ON tool_call_log(tool_name);
CREATE INDEX IF NOT EXISTS idx_fc_path ON file_changes(file_path, detected_at);
CREATE INDEX IF NOT EXISTS idx_fc_session ON file_changes(session_id);
CREATE INDEX IF NOT EXISTS idx_fc_uncorrelated ON file_changes(correlated) WHERE correlated = 0;
CREATE INDEX IF NOT EXISTS idx_astd_fqn ON ast_diffs(symbol_fqn);
CREATE INDEX IF NOT EXISTS idx_astd_type ON ast_diffs(diff_type);
CREATE INDEX IF NOT EXISTS idx_astd_fc ON ast_diffs(file_change_id);
CREATE INDEX IF NOT EXISTS idx_rules_scope ON project_rules(scope_pattern);
CREATE INDEX IF NOT EXISTS idx_rules_status ON project_rules(status);

CREATE TABLE IF NOT EXISTS vref_cache (
  hash TEXT PRIMARY KEY,
  session_id TEXT NOT NULL REFERENCES sessions(id) ON DELETE CASCADE,
  encoded_ir TEXT NOT NULL,
  ir_json TEXT NOT NULL,
  created_at INTEGER NOT NULL,
  hit_count INTEGER NOT NULL DEFAULT 0
);
CREATE INDEX IF NOT EXISTS idx_vref_session ON vref_cache(session_id, created_at);

CREATE TABLE IF NOT EXISTS token_savings_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  tool_name TEXT NOT NULL,
  tokens_budget INTEGER NOT NULL,
  tokens_used INTEGER NOT NULL,
  tokens_saved INTEGER NOT NULL,
  saving_pct REAL NOT NULL,
  session_id TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_tsl_time ON token_savings_log(created_at);
CREATE INDEX IF NOT EXISTS idx_tsl_tool ON token_savings_log(tool_name, created_at);

CREATE TABLE IF NOT EXISTS activity_log (
  id INTEGER PRIMARY KEY AUTOINCREMENT,
  kind TEXT NOT NULL,
  session_id TEXT,
  agent TEXT,
  created_at INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS idx_activity_time ON activity_log(created_at);
CREATE INDEX IF NOT EXISTS idx_activity_kind ON activity_log(kind, created_at);
)sql";

}  // namespace zarn::db
