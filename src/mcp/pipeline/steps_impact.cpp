#include <optional>
#include <set>
#include <utility>

#include "db/graph_db/edges.hpp"
#include "graph/query_engine/traversal.hpp"
#include "mcp/pipeline/steps.hpp"

namespace zarn::mcp::pipeline {
namespace {

using Place = std::pair<std::string, uint32_t>;  // file and line

PivotImpact impact_of(graph::query_engine::LinkReader& links, const CodePivot& pivot, uint32_t depth) {
  PivotImpact impact{pivot.node.fqn, pivot.node.name, pivot.repo, {}, 0};
  std::set<Place> shown;
  for (const auto& hit : graph::query_engine::traverse(links, pivot.node, depth)) {
    const uint32_t line = hit.call_site_line.value_or(hit.node.start_line);
    shown.emplace(hit.node.file_path, line);
    impact.sites.push_back({hit.node.fqn, hit.node.file_path, line, hit.depth, hit.edge_type});
  }
  // Calls the walk did not reach as symbols: a caller file's top-level code, say.
  for (const auto& site : db::get_external_call_sites(*pivot.engine->db, pivot.node.file_path)) {
    if (site.target_name != pivot.node.name || !site.line || site.file_path == pivot.node.file_path) continue;
    const auto line = static_cast<uint32_t>(*site.line);
    if (shown.emplace(site.file_path, line).second)
      impact.sites.push_back({"", site.file_path, line, 1, "CALLS"});
  }
  std::set<std::string_view> files;
  for (const ImpactSite& site : impact.sites) files.insert(site.file_path);
  impact.files = files.size();
  return impact;
}

}  // namespace

std::vector<PivotImpact> find_impact(const std::vector<CodePivot>& pivots, uint32_t depth) {
  std::vector<PivotImpact> impacts;
  // The pivots of one repository share a reader, which reads each node they meet once for all of them.
  std::optional<graph::query_engine::LinkReader> links;
  const db::GraphDb* read = nullptr;
  for (size_t i = 0; i < pivots.size() && i < kImpactPivots; ++i) {
    if (const db::GraphDb* db = pivots[i].engine->db.get(); db != read) {
      links.reset();
      links.emplace(*db);
      read = db;
    }
    impacts.push_back(impact_of(*links, pivots[i], depth));
  }
  return impacts;
}

std::optional<FlowFindings> find_flow(const std::vector<CodePivot>& pivots) {
  if (pivots.size() < 2 || pivots[0].repo != pivots[1].repo) return std::nullopt;
  const CodePivot& from = pivots[0];
  const CodePivot& to = pivots[1];
  FlowFindings flow{from.node.fqn, to.node.fqn,
                    graph::query_engine::find_paths(*from.engine, from.node.fqn, to.node.fqn, kFlowPaths)};
  if (flow.paths.empty()) {
    flow.paths = graph::query_engine::find_paths(*from.engine, to.node.fqn, from.node.fqn, kFlowPaths);
    if (!flow.paths.empty()) std::swap(flow.from_fqn, flow.to_fqn);
  }
  return flow;
}

}  // namespace zarn::mcp::pipeline
