#include "db/graph_db/lsp_edges.hpp"

#include "base/text.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {

int64_t upsert_lsp_edges(const GraphDb& db, const std::vector<LspEdge>& edges) {
  if (edges.empty()) return 0;
  const int64_t now = unix_now();
  Transaction tx(db.pool());
  auto upsert = tx->prepare(
      "INSERT OR REPLACE INTO lsp_edges\n"
      "(source_fqn, target_fqn, edge_type, language, resolved_at, resolution)\n"
      "VALUES (?, ?, ?, ?, ?, ?)");
  for (const LspEdge& e : edges) {
    upsert.bind_all(e.source_fqn, e.target_fqn, e.edge_type, e.language, now, e.resolution).run();
  }
  tx.commit();
  return static_cast<int64_t>(edges.size());
}

int64_t delete_lsp_edges_by_source(const GraphDb& db, std::string_view file_path) {
  // The fqns that begin with "<path>::" are those from "<path>::" up to "<path>:;", ';' following ':'.
  return db.connection()
      ->prepare("DELETE FROM lsp_edges WHERE source_fqn >= ?1 || '::' AND source_fqn < ?1 || ':;'")
      .bind_all(text::replace_all(file_path, "\\", "/"))
      .run();
}

int64_t count_lsp_edges(const GraphDb& db) {
  return db.connection()->prepare("SELECT COUNT(*) FROM lsp_edges").scalar_integer().value_or(0);
}

int64_t clear_lsp_edges(const GraphDb& db) {
  Transaction tx(db.pool());
  tx->execute(
      "DELETE FROM edges WHERE id IN (\n"
      "SELECT e.id FROM lsp_edges l\n"
      "JOIN nodes ns ON ns.fqn = l.source_fqn\n"
      "JOIN nodes nt ON nt.fqn = l.target_fqn\n"
      "JOIN edges e ON e.source_id = ns.id AND e.target_id = nt.id AND e.type = l.edge_type\n"
      "WHERE e.confidence = 1.0 AND e.call_site_line IS NULL)");
  const int64_t cleared = tx->prepare("DELETE FROM lsp_edges").run();
  tx.commit();
  return cleared;
}

}  // namespace zarn::db
