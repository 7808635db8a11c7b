#include "graph/query_engine/link_reader.hpp"

#include <algorithm>
#include <tuple>

#include "base/json.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/nodes.hpp"

namespace zarn::graph::query_engine {
namespace {

// The stored edges into a node; those of folder imports come from `kFolderImporters`.
constexpr std::string_view kIncomingEdges =
    "SELECT id, source_id, target_id, type, call_site_line, confidence FROM edges WHERE target_id = ?";
constexpr std::string_view kImportedNode =
    "SELECT rowid, file_path FROM nodes WHERE id = ? AND is_exported = 1";
constexpr std::string_view kFolderImporters =
    "SELECT id, source_id, call_site_line, confidence FROM folder_imports WHERE folder = ?";
// The id that the edge view gives a folder import's edge to a node.
constexpr int64_t kFolderEdgeIdScale = int64_t{1} << 32;
constexpr std::string_view kOutgoingEdges =
    "SELECT id, source_id, target_id, type, call_site_line, confidence FROM edges WHERE source_id = ?";
constexpr std::string_view kFolderImportsOf =
    "SELECT id, folder, folder_end, call_site_line, confidence FROM folder_imports WHERE source_id = ?";
// Both read the narrow columns of `db::narrow_node_from_row`, then the rowid. A walk that meets a folder's
// members goes on to read them, so they are read whole at once. The exported nodes of a folder's subtree
// from ?1 on, in path order: `members_of` keeps those directly in the folder and seeks past each subfolder.
constexpr std::string_view kFolderMembers =
    "SELECT id, type, name, fqn, file_path, start_line, end_line, is_exported, is_async, is_test, language,\n"
    "rowid FROM nodes WHERE file_path >= ?1 AND file_path < ?2 AND +is_exported = 1 ORDER BY file_path";
// One statement for any number of ids: they come as one JSON array.
constexpr std::string_view kNarrowNodes =
    "SELECT id, type, name, fqn, file_path, start_line, end_line, is_exported, is_async, is_test, language,\n"
    "rowid FROM nodes WHERE id IN (SELECT value FROM json_each(?))";
constexpr int kRowidColumn = 11;

const std::string& far_end(const db::Edge& edge, bool incoming) {
  return incoming ? edge.source_id : edge.target_id;
}

// The order of the index's edge reads; a missing call-site line sorts first, as NULL does there. The edge's
// id settles the rest, so that the order does not hang on the order the rows come in.
auto order_key(const Link& link) {
  return std::tie(link.edge.type, link.node->file_path, link.node->start_line, link.edge.call_site_line,
                  link.node->fqn, link.edge.id);
}

}  // namespace

std::vector<Link> LinkReader::read(std::string_view node_id, bool incoming, const IdSet* skip,
                                   FolderSet* importers_had) {
  std::vector<db::Edge> edges;
  {
    auto statement = lease_->prepare(incoming ? kIncomingEdges : kOutgoingEdges).bind_all(node_id);
    while (statement.step()) {
      if (skip != nullptr && skip->contains(statement.text_view(incoming ? 1 : 2))) continue;
      const auto line = statement.optional_integer(4);
      edges.push_back(
          {.id = statement.integer(0),
           .source_id = statement.text(1),
           .target_id = statement.text(2),
           .type = statement.text(3),
           .call_site_line = line ? std::optional<uint32_t>(static_cast<uint32_t>(*line)) : std::nullopt,
           .confidence = static_cast<float>(statement.real(5))});
    }
  }
  if (incoming)
    add_folder_importers(node_id, skip, importers_had, edges);
  else
    add_folder_members(node_id, skip, edges);
  load_missing(edges, incoming);
  std::vector<Link> links;
  links.reserve(edges.size());
  for (auto& edge : edges) {
    // An edge whose far node is gone is not a link, as in a join.
    if (auto found = nodes_.find(far_end(edge, incoming)); found != nodes_.end()) {
      links.push_back({&found->second, std::move(edge)});
    }
  }
  std::sort(links.begin(), links.end(),
            [](const Link& a, const Link& b) { return order_key(a) < order_key(b); });
  return links;
}

void LinkReader::add_folder_importers(std::string_view node_id, const IdSet* skip, FolderSet* importers_had,
                                      std::vector<db::Edge>& edges) {
  int64_t rowid = 0;
  std::string folder;
  if (const auto known = nodes_.find(node_id); known != nodes_.end()) {
    if (!known->second.is_exported) return;
    rowid = rowids_.find(node_id)->second;
    folder = db::folder_of(known->second.file_path);
  } else {
    auto node = lease_->prepare(kImportedNode).bind_all(node_id);
    if (!node.step()) return;
    rowid = node.integer(0);
    folder = db::folder_of(node.text_view(1));
  }
  if (importers_had != nullptr && !importers_had->insert(folder).second) return;
  for (const FolderImporter& importer : importers_of(folder)) {
    if (skip != nullptr && skip->contains(importer.source_id)) continue;
    edges.push_back({.id = -(importer.id * kFolderEdgeIdScale + rowid),
                     .source_id = importer.source_id,
                     .target_id = std::string(node_id),
                     .type = "IMPORTS",
                     .call_site_line = importer.call_site_line,
                     .confidence = importer.confidence});
  }
}

void LinkReader::add_folder_members(std::string_view node_id, const IdSet* skip,
                                    std::vector<db::Edge>& edges) {
  struct Import {
    int64_t id;
    std::string folder, folder_end;
    std::optional<int64_t> line;
    float confidence;
  };
  std::vector<Import> imports;
  {
    auto rows = lease_->prepare(kFolderImportsOf).bind_all(node_id);
    while (rows.step()) {
      imports.push_back({rows.integer(0), rows.text(1), rows.text(2), rows.optional_integer(3),
                         static_cast<float>(rows.real(4))});
    }
  }
  for (const Import& import : imports) {
    for (const FolderMember& member : members_of(import.folder, import.folder_end)) {
      if (skip != nullptr && skip->contains(member.id)) continue;
      edges.push_back({.id = -(import.id * kFolderEdgeIdScale + member.rowid),
                       .source_id = std::string(node_id),
                       .target_id = member.id,
                       .type = "IMPORTS",
                       .call_site_line = import.line
                                             ? std::optional<uint32_t>(static_cast<uint32_t>(*import.line))
                                             : std::nullopt,
                       .confidence = import.confidence});
    }
  }
}

const std::vector<LinkReader::FolderMember>& LinkReader::members_of(const std::string& folder,
                                                                    const std::string& folder_end) {
  if (const auto found = members_.find(folder); found != members_.end()) return found->second;
  std::vector<FolderMember> members;
  // A deep folder's subtree holds many times its own members: each subfolder met is skipped whole, by a new
  // read from the first path past it ('0' follows '/').
  for (std::optional<std::string> from = folder; from;) {
    auto rows = lease_->prepare(kFolderMembers).bind_all(*from, folder_end);
    from.reset();
    while (rows.step()) {
      const std::string_view path = rows.text_view(4);
      if (const size_t slash = path.find('/', folder.size()); slash != std::string_view::npos) {
        from = std::string(path.substr(0, slash)) + '0';
        break;
      }
      members.push_back({rows.integer(kRowidColumn), rows.text(0)});
      keep(rows);
    }
  }
  return members_.emplace(folder, std::move(members)).first->second;
}

const std::vector<LinkReader::FolderImporter>& LinkReader::importers_of(const std::string& folder) {
  if (const auto found = importers_.find(folder); found != importers_.end()) return found->second;
  std::vector<FolderImporter> importers;
  auto rows = lease_->prepare(kFolderImporters).bind_all(folder);
  while (rows.step()) {
    const auto line = rows.optional_integer(2);
    importers.push_back(
        {.id = rows.integer(0),
         .source_id = rows.text(1),
         .call_site_line = line ? std::optional<uint32_t>(static_cast<uint32_t>(*line)) : std::nullopt,
         .confidence = static_cast<float>(rows.real(3))});
  }
  return importers_.emplace(folder, std::move(importers)).first->second;
}

void LinkReader::load_missing(const std::vector<db::Edge>& edges, bool incoming) {
  Json ids = Json::array();
  for (const auto& edge : edges) {
    if (!nodes_.contains(far_end(edge, incoming))) ids.push_back(far_end(edge, incoming));
  }
  if (ids.empty()) return;
  auto statement = lease_->prepare(kNarrowNodes).bind_all(json::compact(ids));
  while (statement.step()) keep(statement);
}

void LinkReader::keep(const db::Statement& row) {
  if (nodes_.contains(row.text_view(0))) return;
  db::Node node = db::narrow_node_from_row(row);
  std::string key = node.id;
  rowids_.emplace(key, row.integer(kRowidColumn));
  nodes_.emplace(std::move(key), std::move(node));
}

}  // namespace zarn::graph::query_engine
