#include "indexer/lsp_reconcile.hpp"

#include <string>
#include <vector>

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::indexer::incremental";
constexpr float kLspConfidence = 1.0f;

struct LspRow {
  std::string source_fqn;
  std::string target_fqn;
  std::string edge_type;
};

// The names of a file are those from "<path>::" up to "<path>:;", ';' following ':': a range, so that no
// character of the path acts as a pattern.
std::vector<LspRow> unlinked_rows(const db::GraphDb& db, std::string_view file_path) {
  auto lease = db.connection();
  auto statement = lease->prepare(
      "SELECT l.source_fqn, l.target_fqn, l.edge_type\n"
      "FROM lsp_edges l\n"
      "WHERE ((l.source_fqn >= ?1 || '::' AND l.source_fqn < ?1 || ':;')\n"
      "    OR (l.target_fqn >= ?1 || '::' AND l.target_fqn < ?1 || ':;'))\n"
      "  AND NOT EXISTS (\n"
      "    SELECT 1 FROM edges e\n"
      "    JOIN nodes ns ON e.source_id = ns.id\n"
      "    JOIN nodes nt ON e.target_id = nt.id\n"
      "    WHERE ns.fqn = l.source_fqn AND nt.fqn = l.target_fqn)\n"
      "  AND NOT EXISTS (\n"
      "    SELECT 1 FROM nodes ns\n"
      "    JOIN nodes nt ON nt.fqn = l.target_fqn AND nt.is_exported = 1\n"
      "    JOIN folder_imports f ON f.source_id = ns.id\n"
      "      AND f.folder = rtrim(nt.file_path, replace(nt.file_path, '/', ''))\n"
      "    WHERE ns.fqn = l.source_fqn)");
  statement.bind(1, file_path);
  std::vector<LspRow> rows;
  while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
  return rows;
}

}  // namespace

uint64_t reconcile_lsp_edges(const db::GraphDb& db, std::string_view file_path) {
  uint64_t written = 0;
  for (const LspRow& row : unlinked_rows(db, file_path)) {
    const std::optional<db::Node> source = db::resolve_fqn(db, row.source_fqn);
    const std::optional<db::Node> target = db::resolve_fqn(db, row.target_fqn);
    if (!source || !target || source->id == target->id) continue;
    try {
      db::insert_edge(db, {.source_id = source->id,
                           .target_id = target->id,
                           .type = row.edge_type,
                           .confidence = kLspConfidence});
      ++written;
    } catch (const std::exception& e) {
      log::debug(kLogTarget, "LSP edge insert failed (may already exist): {}", e.what());
    }
  }
  if (written > 0) log::debug(kLogTarget, "Reconciled {} LSP edges for {}", written, file_path);
  return written;
}

}  // namespace zarn::indexer::incremental
