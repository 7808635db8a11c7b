#include <fmt/core.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/flow_paths.hpp"
#include "graph/query_engine/impact_report.hpp"
#include "multi_repo/registry.hpp"
#include "socket_server/coerce.hpp"
#include "socket_server/query/resolve.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

namespace query_engine = graph::query_engine;

constexpr uint32_t kDefaultMaxPaths = 3;
constexpr uint32_t kNeighbourhoodDepth = 2;

Json paths_between(const ConnectionState& state, std::shared_ptr<const db::GraphDb> db,
                   std::string_view start, std::string_view end, uint32_t max_paths) {
  const query_engine::QueryEngine engine{state.priority_paths, state.depriority_paths, std::move(db)};
  Json out = Json::array();
  for (const query_engine::LogicPath& path : query_engine::find_paths(engine, start, end, max_paths))
    out.push_back(query_engine::to_json(path));
  return out;
}

// The workspace's links between repositories `a` and `b`, either way, in the registry's order; none without
// a registry or when it cannot be read.
Json linking_edges(const ConnectionState& state, std::string_view a, std::string_view b) {
  Json out = Json::array();
  if (!state.registry || !state.workspace_id) return out;
  try {
    for (const multi_repo::CrossRepoEdge& edge :
         multi_repo::cross_repo_edges_for_workspace(*state.registry, *state.workspace_id)) {
      if (!((edge.source_repo == a && edge.target_repo == b) ||
            (edge.source_repo == b && edge.target_repo == a)))
        continue;
      out.push_back(Json{{"workspace_id", edge.workspace_id},
                         {"source_repo", edge.source_repo},
                         {"source_fqn", edge.source_fqn},
                         {"target_repo", edge.target_repo},
                         {"target_fqn", edge.target_fqn},
                         {"edge_type", edge.edge_type},
                         {"confidence", edge.confidence}});
    }
  } catch (const std::exception&) {
    return Json::array();
  }
  return out;
}

// An end that no repository holds is placed in the primary by name alone: it is missing, not far away.
void require_found(const ResolvedSymbol& symbol, std::string_view which) {
  if (!db::get_node_by_fqn(*symbol.db, symbol.fqn))
    throw Error::format("{} node not found: {}", which, symbol.fqn);
}

// The two ends lie in different repositories: what links them, and what surrounds the start.
Json cross_repo_gap(const ConnectionState& state, const ResolvedSymbol& start, const ResolvedSymbol& end) {
  require_found(start, "Start");
  require_found(end, "End");
  Json gap{
      {"cross_repo_gap", true},
      {"start", {{"fqn", start.fqn}, {"repo", start.repo}}},
      {"end", {{"fqn", end.fqn}, {"repo", end.repo}}},
      {"message", fmt::format("Start '{}' is in repo '{}', end '{}' is in repo '{}'. Direct graph traversal "
                              "across repos is not yet supported. Showing linking edges and neighborhood "
                              "context.",
                              start.fqn, start.repo, end.fqn, end.repo)},
      {"linking_edges", linking_edges(state, start.repo, end.repo)}};
  try {
    const query_engine::QueryEngine engine{state.priority_paths, state.depriority_paths, start.db};
    query_engine::ImpactReport report = query_engine::impact_analysis(engine, start.fqn, kNeighbourhoodDepth,
                                                                      query_engine::ImpactFormat::List);
    std::string text = std::move(report.report);
    if (report.note) text = std::string(text::trim_end(text)) + "\n" + *report.note;
    gap["start_neighborhood"] = std::move(text);
  } catch (const std::exception&) {
  }
  return gap;
}

}  // namespace

Json handle_search_logic_flow(const ConnectionState& state, const Json& params,
                              const std::optional<std::string>&) {
  const std::optional<std::string> start = text_param(params, "start");
  if (!start) throw Error("start required");
  const std::optional<std::string> end = text_param(params, "end");
  if (!end) throw Error("end required");
  const uint32_t max_paths = count_param(params, "max_paths", kDefaultMaxPaths);
  const ResolvedSymbol from = resolve_symbol_across_repos(state, *start);
  const ResolvedSymbol to = resolve_symbol_across_repos(state, *end);
  if (from.repo == to.repo) return paths_between(state, from.db, from.fqn, to.fqn, max_paths);
  if (flag_param(params, "cross_repo")) return cross_repo_gap(state, from, to);
  const ServedRepo& primary = state.primary();
  return paths_between(state, primary.db, resolve_symbol_node(*primary.db, normalize_fqn(*start)),
                       resolve_symbol_node(*primary.db, normalize_fqn(*end)), max_paths);
}

}  // namespace zarn::socket_server::tools
