#include "base/json.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/query_internal.hpp"

namespace zarn::db {
namespace {

constexpr std::string_view kFullNode =
    "SELECT n.id, n.type, n.name, n.fqn, n.file_path, n.start_line, n.end_line,\n"
    "n.signature, n.return_type, n.docstring,\n"
    "n.is_exported, n.is_async, n.is_test, n.raw_body,\n"
    "n.skeleton_standard, n.skeleton_minimal, n.language,\n";
constexpr std::string_view kLightNode =
    "SELECT n.id, n.type, n.name, n.fqn, n.file_path, n.start_line, n.end_line,\n"
    "n.is_exported, n.is_async, n.is_test, n.language,\n";
constexpr std::string_view kEdgeColumns =
    "e.id as eid, e.source_id, e.target_id, e.type as etype,\ne.call_site_line, e.confidence\n";
constexpr std::string_view kIncoming =
    "FROM edge_links e JOIN nodes n ON e.source_id = n.id\nWHERE e.target_id = ?\n";
constexpr std::string_view kOutgoing =
    "FROM edge_links e JOIN nodes n ON e.target_id = n.id\nWHERE e.source_id = ?\n";
constexpr std::string_view kEdgeOrder = "ORDER BY e.type, n.file_path, n.start_line, e.call_site_line, n.fqn";

Edge edge_from_row(const Statement& row, int first) {
  auto line = row.optional_integer(first + 4);
  return Edge{.id = row.integer(first),
              .source_id = row.text(first + 1),
              .target_id = row.text(first + 2),
              .type = row.text(first + 3),
              .call_site_line = line ? std::optional<uint32_t>(static_cast<uint32_t>(*line)) : std::nullopt,
              .confidence = static_cast<float>(row.real(first + 5))};
}

std::vector<Neighbor> full_neighbors(const GraphDb& db, std::string_view direction,
                                     std::string_view node_id) {
  auto lease = db.connection();
  auto statement =
      lease->prepare(std::string(kFullNode).append(kEdgeColumns).append(direction).append(kEdgeOrder))
          .bind_all(node_id);
  std::vector<Neighbor> neighbors;
  if (!statement.step()) return neighbors;
  const NodeColumns columns(statement);
  const int eid = statement.column_index("eid");
  do {
    neighbors.push_back({node_from_row(statement, columns), edge_from_row(statement, eid)});
  } while (statement.step());
  return neighbors;
}

std::vector<Neighbor> light_neighbors(const GraphDb& db, std::string_view direction,
                                      std::string_view node_id) {
  auto lease = db.connection();
  auto statement =
      lease->prepare(std::string(kLightNode).append(kEdgeColumns).append(direction).append(kEdgeOrder))
          .bind_all(node_id);
  std::vector<Neighbor> neighbors;
  while (statement.step()) {
    neighbors.push_back({narrow_node_from_row(statement), edge_from_row(statement, 11)});
  }
  return neighbors;
}

// The edges leaving a node, as the edge view counts them: its stored edges, and for each folder it imports
// the exported nodes directly in that folder. The folder's subfolders are told apart by their paths in the
// index of paths, so that only the folder's own nodes are read for whether they are exported.
constexpr std::string_view kOutgoingCount =
    "SELECT (SELECT COUNT(*) FROM edges WHERE source_id = ?1) + (SELECT COUNT(*) FROM folder_imports f\n"
    "JOIN nodes n ON n.file_path >= f.folder AND n.file_path < f.folder_end\n"
    "AND instr(substr(n.file_path, length(f.folder) + 1), '/') = 0 AND +n.is_exported = 1\n"
    "WHERE f.source_id = ?1)";

}  // namespace

std::pair<int64_t, int64_t> get_degree(const GraphDb& db, std::string_view node_id) {
  auto lease = db.connection();
  auto count = [&](std::string_view sql) {
    return lease->prepare(sql).bind_all(node_id).scalar_integer().value_or(0);
  };
  int64_t incoming = count("SELECT COUNT(*) FROM edge_links WHERE target_id = ?");
  return {incoming, count(kOutgoingCount)};
}

std::vector<Neighbor> get_incoming_edges(const GraphDb& db, std::string_view node_id) {
  return full_neighbors(db, kIncoming, node_id);
}
std::vector<Neighbor> get_outgoing_edges(const GraphDb& db, std::string_view node_id) {
  return full_neighbors(db, kOutgoing, node_id);
}
std::vector<Neighbor> get_incoming_links(const GraphDb& db, std::string_view node_id) {
  return light_neighbors(db, kIncoming, node_id);
}
std::vector<Neighbor> get_outgoing_links(const GraphDb& db, std::string_view node_id) {
  return light_neighbors(db, kOutgoing, node_id);
}

// The edges between a file and the others, in both directions, with folder imports: those into the file
// come from the imports of its folder when its node is exported, those out of it reach the exported nodes
// of the files directly in an imported folder. Joined to nodes, the edge view would be read whole.
constexpr std::string_view kFolderImportsInto =
    "FROM nodes tgt JOIN folder_imports i ON i.folder = rtrim(?1, replace(?1, '/', '')) JOIN nodes src ON "
    "src.id = i.source_id WHERE tgt.file_path = ?1 AND tgt.is_exported = 1 AND src.file_path != ?1";
constexpr std::string_view kFolderImportsOut =
    "FROM nodes src JOIN folder_imports i ON i.source_id = src.id JOIN nodes tgt ON tgt.file_path >= "
    "i.folder "
    "AND tgt.file_path < i.folder_end AND rtrim(tgt.file_path, replace(tgt.file_path, '/', '')) = i.folder "
    "AND +tgt.is_exported = 1 WHERE src.file_path = ?1 AND tgt.file_path != ?1";

std::vector<RelatedFile> get_related_files(const GraphDb& db, std::string_view file_path, int64_t limit) {
  auto lease = db.connection();
  const std::string sql =
      std::string(
          "SELECT f, COALESCE(MIN(CASE WHEN kind = 'CALLS' THEN line END), MIN(line)) AS line, SUM(c) AS "
          "weight FROM (\n"
          "SELECT src.file_path AS f, e.call_site_line AS line, e.type AS kind, COUNT(*) AS c FROM edges e "
          "JOIN nodes tgt ON e.target_id = tgt.id JOIN nodes src ON e.source_id = src.id WHERE tgt.file_path "
          "= ?1 AND src.file_path != ?1 GROUP BY src.file_path, e.call_site_line, e.type\n"
          "UNION ALL\n"
          "SELECT src.file_path, i.call_site_line, 'IMPORTS', COUNT(*) ")
          .append(kFolderImportsInto)
          .append(
              " GROUP BY src.file_path, i.call_site_line\n"
              "UNION ALL\n"
              "SELECT tgt.file_path AS f, NULL AS line, e.type AS kind, COUNT(*) AS c FROM edges e JOIN "
              "nodes "
              "tgt ON e.target_id = tgt.id JOIN nodes src ON e.source_id = src.id WHERE src.file_path = ?1 "
              "AND "
              "tgt.file_path != ?1 GROUP BY tgt.file_path, e.type\n"
              "UNION ALL\n"
              "SELECT tgt.file_path, NULL, 'IMPORTS', COUNT(*) ")
          .append(kFolderImportsOut)
          .append(
              " GROUP BY tgt.file_path\n"
              ") GROUP BY f ORDER BY weight DESC, f LIMIT ?2");
  auto statement = lease->prepare(sql).bind_all(file_path, limit);
  std::vector<RelatedFile> files;
  while (statement.step()) {
    files.push_back({statement.text(0), statement.optional_integer(1), statement.integer(2)});
  }
  return files;
}

namespace {

// Distinct (calling file, line, target name) of the edges and folder imports from other files into this
// one; a names list (JSON) narrows the far ends to those names, a negative limit is none.
std::vector<ExternalCallSite> external_call_sites(const GraphDb& db, std::string_view file_path,
                                                  const std::optional<std::string>& names_json,
                                                  int64_t limit) {
  constexpr std::string_view kNamed = " AND (?2 IS NULL OR tgt.name IN (SELECT value FROM json_each(?2)))";
  auto lease = db.connection();
  const std::string sql =
      std::string(
          "SELECT src.file_path, e.call_site_line, tgt.name FROM edges e JOIN nodes tgt ON e.target_id = "
          "tgt.id JOIN nodes src ON e.source_id = src.id WHERE tgt.file_path = ?1 AND src.file_path != ?1")
          .append(kNamed)
          .append("\nUNION\nSELECT src.file_path, i.call_site_line, tgt.name ")
          .append(kFolderImportsInto)
          .append(kNamed)
          .append("\nORDER BY 1, 2, 3 LIMIT ?3");
  auto statement = lease->prepare(sql).bind_all(file_path, names_json, limit);
  std::vector<ExternalCallSite> sites;
  while (statement.step()) {
    sites.push_back({statement.text(0), statement.optional_integer(1), statement.text(2)});
  }
  return sites;
}

}  // namespace

std::vector<ExternalCallSite> get_external_call_sites(const GraphDb& db, std::string_view file_path) {
  return external_call_sites(db, file_path, std::nullopt, 500);
}

std::vector<ExternalCallSite> get_external_call_sites_of(const GraphDb& db, std::string_view file_path,
                                                         const std::vector<std::string>& names) {
  return external_call_sites(db, file_path, Json(names).dump(), -1);
}

void for_each_import_target(const GraphDb& db, const std::function<void(const ImportTargetView&)>& visit) {
  auto lease = db.connection();
  auto rows = lease->prepare(
      "SELECT ns.file_path, nt.name, nt.fqn, nt.id, e.confidence\n"
      "FROM edges e\n"
      "JOIN nodes ns ON e.source_id = ns.id\n"
      "JOIN nodes nt ON e.target_id = nt.id\n"
      "WHERE e.type = 'IMPORTS'");
  while (rows.step()) {
    visit({rows.text_view(0), rows.text_view(1), rows.text_view(2), rows.text_view(3), rows.real(4)});
  }
}

void for_each_folder_import(const GraphDb& db, const std::function<void(const FolderImportView&)>& visit) {
  auto lease = db.connection();
  auto rows = lease->prepare(
      "SELECT ns.file_path, f.folder, f.confidence FROM folder_imports f JOIN nodes ns ON ns.id = "
      "f.source_id");
  while (rows.step()) visit({rows.text_view(0), rows.text_view(1), rows.real(2)});
}

void for_each_exported_node(const GraphDb& db, const std::function<void(const ExportedNodeView&)>& visit) {
  auto lease = db.connection();
  auto rows = lease->prepare("SELECT file_path, name, fqn, id FROM nodes WHERE is_exported = 1");
  while (rows.step()) visit({rows.text_view(0), rows.text_view(1), rows.text_view(2), rows.text_view(3)});
}

}  // namespace zarn::db
