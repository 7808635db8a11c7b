#include "graph/query_engine/flow_paths.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <unordered_map>
#include <unordered_set>

#include "base/error.hpp"
#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/link_reader.hpp"
#include "graph/query_engine/path_heap.hpp"
#include "graph/query_engine/scored_node.hpp"

namespace zarn::graph::query_engine {
namespace {

constexpr float kSureEdgeCost = 10.0f;
constexpr uint32_t kMaxCost = std::numeric_limits<uint32_t>::max();

std::string edge_description(const db::Edge& edge) {
  return fmt::format("{} [{}]", edge.type,
                     edge.call_site_line ? fmt::format("line {}", *edge.call_site_line) : std::string());
}

// Costs add up without wrapping round to cheap.
uint32_t add_cost(uint32_t a, uint32_t b) {
  return b > kMaxCost - a ? kMaxCost : a + b;
}

LogicPath complete_path(const QueryEngine& engine, PartialPath path) {
  LogicPath found{.edges_description = std::move(path.descriptions),
                  .total_cost = static_cast<float>(path.cost)};
  for (const auto& id : path.ids) {
    // A node deleted while the search ran is left out; its edge's description stays.
    if (auto node = db::get_node_by_id(*engine.db, id)) found.nodes.push_back(std::move(*node));
  }
  return found;
}

}  // namespace

uint32_t edge_cost(float confidence) {
  const float cost = (1.0f / confidence) * kSureEdgeCost;
  if (std::isnan(cost) || cost < 0) return 0;
  if (cost >= static_cast<float>(kMaxCost)) return kMaxCost;
  return static_cast<uint32_t>(cost);
}

std::vector<LogicPath> find_paths(const QueryEngine& engine, std::string_view start_fqn,
                                  std::string_view end_fqn, uint32_t max_paths) {
  const auto start = db::get_node_by_fqn(*engine.db, start_fqn);
  if (!start) throw Error::format("Start node not found: {}", start_fqn);
  const auto end = db::get_node_by_fqn(*engine.db, end_fqn);
  if (!end) throw Error::format("End node not found: {}", end_fqn);

  LinkReader links(*engine.db);
  PathHeap heap;
  heap.push({.ids = {start->id}, .descriptions = {}, .cost = 0});
  std::unordered_map<std::string, uint32_t> pops;
  std::unordered_set<std::string> found_keys;
  std::vector<LogicPath> results;
  while (!heap.empty()) {
    PartialPath path = heap.pop();
    const std::string& last = path.ids.back();
    if (++pops[last] > max_paths) continue;
    if (last == end->id) {
      if (!found_keys.insert(text::join(path.ids, ">")).second) continue;
      results.push_back(complete_path(engine, std::move(path)));
      if (results.size() >= max_paths) break;
      continue;
    }
    for (const auto& [target, edge] : links.outgoing(last)) {
      if (std::find(path.ids.begin(), path.ids.end(), target->id) != path.ids.end()) continue;
      PartialPath next{path.ids, path.descriptions, add_cost(path.cost, edge_cost(edge.confidence))};
      next.ids.push_back(target->id);
      next.descriptions.push_back(edge_description(edge));
      heap.push(std::move(next));
    }
  }
  return results;
}

Json to_json(const LogicPath& path) {
  Json nodes = Json::array();
  for (const db::Node& node : path.nodes) nodes.push_back(to_json(node));
  return Json{{"nodes", std::move(nodes)},
              {"edges_description", path.edges_description},
              {"total_cost", std::stod(fmt::format("{}", path.total_cost))}};
}

LogicPath logic_path_from_json(const Json& value) {
  LogicPath path;
  for (const Json& node : json::required(value, "nodes")) path.nodes.push_back(node_from_json(node));
  path.edges_description = json::required(value, "edges_description").get<std::vector<std::string>>();
  path.total_cost = json::required(value, "total_cost").get<float>();
  return path;
}

}  // namespace zarn::graph::query_engine
