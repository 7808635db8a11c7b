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

// The steps of one search. Each path is its last step and the steps before it, so the paths that share a
// beginning share its steps; node ids and edge descriptions are kept once each.
class Trail {
public:
  // The first step, at `node_id`.
  uint32_t start(const std::string& node_id) { return add(kNone, node_id, std::string()); }
  uint32_t add(uint32_t before, const std::string& node_id, std::string description) {
    steps_.push_back(
        {before, intern(nodes_, node_ids_, node_id), intern(descriptions_, texts_, description)});
    return static_cast<uint32_t>(steps_.size() - 1);
  }
  uint32_t node(uint32_t step) const { return steps_[step].node; }
  const std::string& node_id(uint32_t node) const { return *node_ids_[node]; }
  size_t node_count() const { return node_ids_.size(); }
  // The path to `step` passes through `node_id` (a node the search has not met is on no path).
  bool passes(uint32_t step, const std::string& node_id) const {
    const auto known = nodes_.find(node_id);
    if (known == nodes_.end()) return false;
    for (uint32_t at = step; at != kNone; at = steps_[at].before)
      if (steps_[at].node == known->second) return true;
    return false;
  }
  // The node ids from the start to `step`, and the description of each edge between them.
  std::pair<std::vector<std::string>, std::vector<std::string>> path(uint32_t step) const {
    std::vector<std::string> ids, descriptions;
    for (uint32_t at = step; at != kNone; at = steps_[at].before) {
      ids.push_back(*node_ids_[steps_[at].node]);
      if (steps_[at].before != kNone) descriptions.push_back(*texts_[steps_[at].description]);
    }
    std::reverse(ids.begin(), ids.end());
    std::reverse(descriptions.begin(), descriptions.end());
    return {std::move(ids), std::move(descriptions)};
  }

private:
  static constexpr uint32_t kNone = std::numeric_limits<uint32_t>::max();
  struct Step {
    uint32_t before;  // kNone for the start
    uint32_t node;
    uint32_t description;  // of the edge from `before`
  };
  using Index = std::unordered_map<std::string, uint32_t>;
  static uint32_t intern(Index& index, std::vector<const std::string*>& values, const std::string& value) {
    const auto [at, added] = index.try_emplace(value, static_cast<uint32_t>(values.size()));
    if (added) values.push_back(&at->first);  // an unordered_map's keys stay where they are
    return at->second;
  }

  std::vector<Step> steps_;
  Index nodes_, descriptions_;
  std::vector<const std::string*> node_ids_, texts_;
};

// The search takes every node it can reach up to `max_paths` times before it gives up, which with no path
// to the end is much of the graph over and over; one walk that meets each node once tells that case apart.
bool reaches(LinkReader& links, const std::string& from, const std::string& to) {
  IdSet seen{from};
  std::vector<std::string> pending{from};
  while (!pending.empty()) {
    const std::string id = std::move(pending.back());
    pending.pop_back();
    if (id == to) return true;
    for (const Link& link : links.outgoing(id, &seen)) {
      if (seen.insert(link.node->id).second) pending.push_back(link.node->id);
    }
  }
  return false;
}

LogicPath complete_path(const QueryEngine& engine, std::vector<std::string> ids,
                        std::vector<std::string> descriptions, uint32_t cost) {
  LogicPath found{.edges_description = std::move(descriptions), .total_cost = static_cast<float>(cost)};
  for (const auto& id : ids) {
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
  if (!reaches(links, start->id, end->id)) return {};
  Trail trail;
  PathHeap heap;
  heap.push({.step = trail.start(start->id), .cost = 0});
  std::vector<uint32_t> pops;  // by node
  std::unordered_set<std::string> found_keys;
  std::vector<LogicPath> results;
  while (!heap.empty()) {
    const PartialPath path = heap.pop();
    const uint32_t last = trail.node(path.step);
    pops.resize(trail.node_count());
    if (++pops[last] > max_paths) continue;
    const std::string& last_id = trail.node_id(last);
    if (last_id == end->id) {
      auto [ids, descriptions] = trail.path(path.step);
      if (!found_keys.insert(text::join(ids, ">")).second) continue;
      results.push_back(complete_path(engine, std::move(ids), std::move(descriptions), path.cost));
      if (results.size() >= max_paths) break;
      continue;
    }
    for (const auto& [target, edge] : links.outgoing(last_id)) {
      if (trail.passes(path.step, target->id)) continue;
      heap.push({.step = trail.add(path.step, target->id, edge_description(edge)),
                 .cost = add_cost(path.cost, edge_cost(edge.confidence))});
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
