#pragma once
// Execution paths from one symbol to another: chains of outgoing edges (calls, imports, contains, ...),
// cheapest first, an edge costing more the less sure it is. The `flow` command prints them and the daemon's
// flow tool sends them. Read-only; any thread.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "base/json_fwd.hpp"
#include "db/records.hpp"
#include "graph/query_engine/engine.hpp"

namespace zarn::graph::query_engine {

struct LogicPath {
  std::vector<db::Node> nodes;                 // start to end, full rows
  std::vector<std::string> edges_description;  // "CALLS [line 42]", "IMPORTS []"
  float total_cost = 0;
};

// {"edges_description", "nodes", "total_cost"}, the nodes with every field.
Json to_json(const LogicPath& path);
// Reads what `to_json` writes; a missing or mistyped member is an `Error` naming it.
LogicPath logic_path_from_json(const Json& value);

// The cost of one edge: 10 / confidence, truncated; 10 for a sure edge, 20 at 0.5, the most at 0.
uint32_t edge_cost(float confidence);

// At most `max_paths` paths without a repeated node, in the order found. Each node is expanded at most
// `max_paths` times, so the search ends on every graph. Throws "Start node not found: <fqn>", "End node not
// found: <fqn>" and a failing query's `Error`.
std::vector<LogicPath> find_paths(const QueryEngine& engine, std::string_view start_fqn,
                                  std::string_view end_fqn, uint32_t max_paths);

}  // namespace zarn::graph::query_engine
