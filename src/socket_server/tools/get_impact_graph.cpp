#include <set>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/impact_report.hpp"
#include "graph/query_engine/traversal.hpp"
#include "socket_server/query/ambiguity.hpp"
#include "socket_server/query/resolve.hpp"
#include "socket_server/query/served_files.hpp"
#include "socket_server/repos.hpp"
#include "socket_server/tools/tools.hpp"

namespace zarn::socket_server::tools {
namespace {

namespace query_engine = graph::query_engine;

constexpr uint32_t kDefaultDepth = 5;

// Where receiver calls are linked only for a known receiver type, so that same-named callables may hide
// dependents the walk cannot see.
const std::vector<std::string> kTypedReceiverLanguages = {"csharp", "java",  "dart",
                                                          "kotlin", "swift", "scala"};

Json impact_summary(const ConnectionState& state, const ResolvedSymbol& symbol, uint32_t depth,
                    bool cross_repo) {
  const std::optional<db::Node> node = db::get_node_by_fqn(*symbol.db, symbol.fqn);
  if (!node) throw Error::format("Node not found: {}", symbol.fqn);
  const query_engine::QueryEngine engine{state.priority_paths, state.depriority_paths, symbol.db};
  const std::vector<query_engine::TraversalHit> hits = query_engine::traverse(engine, *node, depth);
  std::set<std::string> files;
  for (const query_engine::TraversalHit& hit : hits) files.insert(hit.node.file_path);
  const size_t cross_repo_count = cross_repo && answerable_aliases(state).size() > 1
                                      ? find_cross_repo_refs(state, symbol.fqn, symbol.repo).size()
                                      : 0;
  int64_t others_named = 0;
  try {
    others_named = db::count_same_name_callables(*symbol.db, node->name, kTypedReceiverLanguages,
                                                 {node->fqn, node->fqn + "::" + node->name});
  } catch (const std::exception&) {
  }
  return Json{{"fqn", symbol.fqn},
              {"total_impacted", hits.size()},
              {"files_affected", files.size()},
              {"cross_repo_count", cross_repo_count},
              {"others_named", std::max<int64_t>(others_named, 0)}};
}

// `max_results` as the engine takes it: absent (or not a count) for the token budget.
query_engine::ImpactLimit impact_limit(const Json& params) {
  query_engine::ImpactLimit limit{.ask_more = "max_results"};
  if (params.contains("max_results") && params["max_results"].is_number_unsigned())
    limit.max_results = params["max_results"].get<uint64_t>();
  return limit;
}

// The impact of the symbol; a name that several symbols share finds none of them, and the error lists them.
Json impact(const ConnectionState& state, const Json& params, const std::string& reference) {
  const uint32_t depth = count_param(params, "depth", kDefaultDepth);
  const bool cross_repo = flag_param(params, "cross_repo");
  const std::string format = text_param(params, "format").value_or("tree");
  const ResolvedSymbol symbol = resolve_symbol_across_repos(state, reference);
  if (format == "json") return impact_summary(state, symbol, depth, cross_repo);

  const query_engine::QueryEngine engine{state.priority_paths, state.depriority_paths, symbol.db};
  query_engine::ImpactReport report = query_engine::impact_analysis(
      engine, symbol.fqn, depth, query_engine::is_tree_or_mermaid_format(format), impact_limit(params));
  std::string text = std::move(report.report);
  if (cross_repo && answerable_aliases(state).size() > 1)
    text += format_cross_repo_impact(state, symbol.fqn, symbol.repo);
  if (report.note) text = std::string(text::trim_end(text)) + "\n" + *report.note;
  return text;
}

}  // namespace

Json handle_get_impact_graph(const ConnectionState& state, const Json& params,
                             const std::optional<std::string>&) {
  const std::optional<std::string> reference = text_param(params, "symbol_fqn");
  if (!reference) throw Error("symbol_fqn required");
  try {
    return impact(state, params, *reference);
  } catch (const Error& error) {
    if (!error.message().starts_with("Node not found")) throw;
    const ResolvedSymbol symbol = resolve_symbol_across_repos(state, *reference);
    const std::optional<std::string> candidates = ambiguity_text(*symbol.db, *reference);
    if (!candidates) throw;
    throw Error(error.message() + *candidates);
  }
}

}  // namespace zarn::socket_server::tools
