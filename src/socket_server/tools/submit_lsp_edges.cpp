// Call edges that an editor's language server resolved: stored in the owning repository's index, and
// every edge whose two ends are known symbols also entered into the call graph.

#include <fmt/core.h>

#include <map>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/log.hpp"
#include "db/graph_db/edges.hpp"
#include "db/graph_db/lsp_edges.hpp"
#include "db/graph_db/nodes.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

constexpr std::string_view kLogTarget = "zarn_core_lib::socket_server::tools::submit_lsp_edges";

std::string text_field(const Json& edge, size_t index, std::string_view key,
                       std::optional<std::string_view> fallback) {
  const auto it = edge.find(key);
  if (it == edge.end() && fallback) return std::string(*fallback);
  if (it == edge.end() || !it->is_string()) {
    throw Error::format("submit_lsp_edges: edges[{}] needs '{}' as a string", index, key);
  }
  return it->get<std::string>();
}

// An absent list is empty; a list that is not one, or an element that is not an edge, is an error.
std::vector<db::LspEdge> read_edges(const Json& params) {
  const auto list = params.is_object() ? params.find("edges") : params.end();
  if (!params.is_object() || list == params.end()) return {};
  if (!list->is_array()) throw Error("submit_lsp_edges: 'edges' must be a list of edges");
  std::vector<db::LspEdge> edges;
  for (size_t i = 0; i < list->size(); ++i) {
    const Json& edge = (*list)[i];
    if (!edge.is_object()) throw Error::format("submit_lsp_edges: edges[{}] is not an object", i);
    edges.push_back({.source_fqn = text_field(edge, i, "source_fqn", std::nullopt),
                     .target_fqn = text_field(edge, i, "target_fqn", std::nullopt),
                     .edge_type = text_field(edge, i, "edge_type", "CALLS"),
                     .language = text_field(edge, i, "language", "unknown"),
                     .resolution = text_field(edge, i, "resolution", "unknown")});
  }
  return edges;
}

std::shared_ptr<const db::GraphDb> database_for(const ConnectionState& state, const std::string& alias) {
  try {
    if (std::optional<ServedRepo> repo = find_repo(state, alias)) return repo->db;
  } catch (const Error& e) {
    log::warn(kLogTarget, "Cannot open the index of {}, storing its edges in the primary: {}", alias,
              e.what());
  }
  return state.primary().db;
}

// The graph edges entered for the group: each edge whose ends resolve to two different symbols.
int64_t enter_graph_edges(const db::GraphDb& db, const std::vector<db::LspEdge>& edges) {
  int64_t created = 0;
  db::Transaction transaction(db.pool());
  for (const db::LspEdge& edge : edges) {
    const std::optional<db::Node> source = db::resolve_fqn(db, edge.source_fqn);
    if (!source) continue;
    const std::optional<db::Node> target = db::resolve_fqn(db, edge.target_fqn);
    if (!target || source->id == target->id) continue;
    db::insert_edge(db, db::Edge{.source_id = source->id, .target_id = target->id, .type = edge.edge_type});
    ++created;
  }
  transaction.commit();
  return created;
}

}  // namespace

Json handle_submit_lsp_edges(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>&) {
  const std::vector<db::LspEdge> edges = read_edges(params);
  if (edges.empty()) return Json{{"accepted", 0}};
  log::info(kLogTarget, "Received {} LSP edges from extension", edges.size());
  std::map<std::string, std::vector<db::LspEdge>> groups;
  for (const db::LspEdge& edge : edges) {
    const std::string path = edge.source_fqn.substr(0, edge.source_fqn.find("::"));
    groups[repo_alias_for_file(state, path)].push_back(edge);
  }
  int64_t accepted = 0;
  int64_t created = 0;
  for (const auto& [alias, group] : groups) {
    const std::shared_ptr<const db::GraphDb> db = database_for(state, alias);
    accepted += db::upsert_lsp_edges(*db, group);
    created += enter_graph_edges(*db, group);
  }
  return Json{{"accepted", accepted}, {"graph_edges_created", created}};
}

}  // namespace zarn::socket_server::tools
