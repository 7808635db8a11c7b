// Holding the IMPORTS edges into a file across its save, and pointing them at its new nodes.

#include <unordered_map>

#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "indexer/import_reconcile.hpp"

namespace zarn::indexer::incremental {
namespace {

constexpr std::string_view kIncomingImports =
    "SELECT e.source_id, t.fqn, e.call_site_line, e.confidence\n"
    "FROM nodes t JOIN edges e ON e.target_id = t.id AND e.type = 'IMPORTS'\n"
    "JOIN nodes s ON s.id = e.source_id\n"
    "WHERE t.file_path = ? AND s.file_path <> t.file_path\n"
    "ORDER BY s.file_path, s.start_line, e.call_site_line, t.fqn, e.source_id";
constexpr std::string_view kHasNodes = "SELECT EXISTS (SELECT 1 FROM nodes WHERE file_path = ?)";

}  // namespace

std::vector<HeldImport> hold_incoming_imports(const db::GraphDb& db, std::string_view relative_path) {
  auto lease = db.connection();
  const std::string path = db::normalize_path(relative_path);
  // A file not stored yet has nothing pointing into it; a full index asks this of every file while the
  // edges have no index by target yet.
  if (!lease->prepare(kHasNodes).bind_all(path).scalar_integer().value_or(0)) return {};
  auto rows = lease->prepare(kIncomingImports).bind_all(path);
  std::vector<HeldImport> held;
  while (rows.step()) {
    const std::optional<int64_t> line = rows.optional_integer(2);
    held.push_back(
        {.source_id = rows.text(0),
         .target_fqn = rows.text(1),
         .call_site_line = line ? std::optional<uint32_t>(static_cast<uint32_t>(*line)) : std::nullopt,
         .confidence = static_cast<float>(rows.real(3))});
  }
  return held;
}

uint64_t reattach_imports(const db::GraphDb& db, std::string_view relative_path,
                          const std::vector<HeldImport>& held) {
  if (held.empty()) return 0;
  std::unordered_map<std::string, const db::Node*> by_fqn;
  const std::vector<db::Node> nodes = db::get_nodes_by_file(db, relative_path);
  for (const db::Node& node : nodes) by_fqn.emplace(node.fqn, &node);

  std::vector<db::Edge> edges;
  for (const HeldImport& import : held) {
    const auto found = by_fqn.find(import.target_fqn);
    if (found == by_fqn.end()) continue;
    const bool named = import.confidence >= symbol_resolver::kNamedImportConfidence;
    if (!named && !found->second->is_exported) continue;
    edges.push_back({.source_id = import.source_id,
                     .target_id = found->second->id,
                     .type = "IMPORTS",
                     .call_site_line = import.call_site_line,
                     .confidence = import.confidence});
  }
  return db::insert_edges(db, edges);
}

}  // namespace zarn::indexer::incremental
