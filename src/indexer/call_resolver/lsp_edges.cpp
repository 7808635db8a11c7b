// Language-server relations, stored by fqn, copied into the graph as edges between node ids.

#include "db/graph_db/lsp_edges.hpp"

#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/call_resolver/call_resolver.hpp"
#include "indexer/call_resolver/edge_candidates.hpp"

namespace zarn::indexer::call_resolver {
namespace {

// The rows whose two fqns no edge of any type joins yet, stored or of a folder import.
constexpr std::string_view kUnjoinedRows =
    "SELECT l.source_fqn, l.target_fqn, l.edge_type\n"
    "FROM lsp_edges l\n"
    "WHERE NOT EXISTS (\n"
    "SELECT 1 FROM edges e\n"
    "JOIN nodes ns ON e.source_id = ns.id\n"
    "JOIN nodes nt ON e.target_id = nt.id\n"
    "WHERE ns.fqn = l.source_fqn AND nt.fqn = l.target_fqn\n"
    ") AND NOT EXISTS (\n"
    "SELECT 1 FROM nodes ns\n"
    "JOIN nodes nt ON nt.fqn = l.target_fqn AND nt.is_exported = 1\n"
    "JOIN folder_imports f ON f.source_id = ns.id AND f.folder = rtrim(nt.file_path, replace(nt.file_path, "
    "'/', ''))\n"
    "WHERE ns.fqn = l.source_fqn\n"
    ")";

struct LspRow {
  std::string source_fqn;
  std::string target_fqn;
  std::string edge_type;
};

std::vector<LspRow> unjoined_rows(const db::GraphDb& db) {
  auto lease = db.connection();
  auto statement = lease->prepare(kUnjoinedRows);
  std::vector<LspRow> rows;
  while (statement.step()) rows.push_back({statement.text(0), statement.text(1), statement.text(2)});
  return rows;
}

// A lookup that fails counts as no node: the row is left for a later run.
std::optional<db::Node> resolve_or_none(const db::GraphDb& db, std::string_view fqn) {
  try {
    return db::resolve_fqn(db, fqn);
  } catch (const std::exception&) {
    return std::nullopt;
  }
}

}  // namespace

size_t CallResolver::integrate_lsp_edges() {
  const int64_t total = db::count_lsp_edges(db_);
  if (total == 0) return 0;
  log::info(kLogTarget, "CallResolver: integrating {} LSP-resolved edges", total);
  size_t written = 0;
  for (const LspRow& row : unjoined_rows(db_)) {
    const auto source = resolve_or_none(db_, row.source_fqn);
    const auto target = resolve_or_none(db_, row.target_fqn);
    // A callable the server names as calling itself is recursive, and that edge is kept; a far end that
    // reaches the caller only by a looser match is not.
    if (!source || !target || (source->id == target->id && row.source_fqn != row.target_fqn)) continue;
    db::insert_edge(
        db_, {.source_id = source->id, .target_id = target->id, .type = row.edge_type, .confidence = 1.0f});
    ++written;
  }
  log::info(kLogTarget, "CallResolver: reconciled {} LSP edges into graph", written);
  return written;
}

}  // namespace zarn::indexer::call_resolver
