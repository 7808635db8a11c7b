#include "graph/query_engine/traversal.hpp"

#include <fmt/core.h>

#include <algorithm>
#include <array>
#include <deque>
#include <unordered_map>
#include <unordered_set>

#include "base/text.hpp"
#include "db/graph_db/nodes.hpp"
#include "graph/query_engine/link_reader.hpp"
#include "graph/query_engine/search/index_reads.hpp"

namespace zarn::graph::query_engine {
namespace {

// A start node of one of these types also walks from the members it contains.
constexpr std::array<std::string_view, 8> kContainerTypes = {"enum",   "impl",   "class",  "trait",
                                                             "struct", "module", "object", "interface"};
// Call edges below this are guesses; a dependent reached only through them is left out.
constexpr float kMinCallConfidence = 0.5f;

struct Step {
  std::string id, name, fqn;
  uint32_t depth;
  std::string relation;
};

bool is_container(const db::Node& node) {
  return std::find(kContainerTypes.begin(), kContainerTypes.end(), node.type) != kContainerTypes.end();
}

std::vector<Step> start_steps(LinkReader& links, const db::Node& start) {
  std::vector<Step> steps{{start.id, start.name, start.fqn, 0, {}}};
  if (!is_container(start)) return steps;
  for (const auto& [member, edge] : links.outgoing(start.id)) {
    if (text::equals_ignore_ascii_case(edge.type, "contains")) {
      steps.push_back({member->id, member->name, member->fqn, 0, {}});
    }
  }
  return steps;
}

std::string depth_label(std::string_view edge_type, uint32_t depth) {
  return fmt::format("{} (depth {})", edge_type, depth);
}

}  // namespace

std::vector<TraversalHit> traverse(const QueryEngine& engine, const db::Node& start, uint32_t max_depth) {
  LinkReader links(*engine.db);
  return traverse(links, start, max_depth);
}

std::vector<TraversalHit> traverse(LinkReader& links, const db::Node& start, uint32_t max_depth) {
  std::deque<Step> queue;
  IdSet visited;
  FolderSet importers_had;
  for (auto& step : start_steps(links, start)) {
    visited.insert(step.id);
    queue.push_back(std::move(step));
  }
  std::vector<TraversalHit> hits;
  for (; !queue.empty(); queue.pop_front()) {
    const Step& from = queue.front();
    if (from.depth >= max_depth) continue;
    for (auto& [node, edge] : links.incoming(from.id, &visited, &importers_had)) {
      if (visited.contains(node->id)) continue;
      if (text::equals_ignore_ascii_case(edge.type, "calls") && edge.confidence < kMinCallConfidence) {
        continue;
      }
      visited.insert(node->id);
      std::string relation = from.relation.empty() ? depth_label(edge.type, from.depth + 1)
                                                   : fmt::format("{} → {}", from.relation, edge.type);
      queue.push_back({node->id, node->name, node->fqn, from.depth + 1, relation});
      hits.push_back({.node = *node,
                      .relation = std::move(relation),
                      .edge_type = std::move(edge.type),
                      .via_name = from.name,
                      .via_fqn = from.fqn,
                      .call_site_line = edge.call_site_line,
                      .depth = from.depth + 1});
    }
  }
  return hits;
}

std::vector<TraversalHit> call_sites(const QueryEngine& engine, const db::Node& start) {
  std::vector<TraversalHit> hits = traverse(engine, start, 1);
  std::erase_if(
      hits, [](const TraversalHit& hit) { return !text::equals_ignore_ascii_case(hit.edge_type, "calls"); });
  return hits;
}

NeighbourWalk::NeighbourWalk(LinkReader& links, std::string_view pivot_id, bool incoming_first)
    : links_(&links),
      visited_{std::string(pivot_id)},
      frontier_{std::string(pivot_id)},
      incoming_first_(incoming_first) {}

bool NeighbourWalk::read_one() {
  if (next_from_ >= frontier_.size()) return false;
  const std::string& from = frontier_[next_from_++];
  auto incoming = links_->incoming(from, &visited_);
  auto outgoing = links_->outgoing(from, &visited_);
  auto& first = incoming_first_ ? incoming : outgoing;
  auto& second = incoming_first_ ? outgoing : incoming;
  first.insert(first.end(), std::make_move_iterator(second.begin()), std::make_move_iterator(second.end()));
  edges_read_ += first.size();
  for (const auto& [node, edge] : first) {
    if (!visited_.insert(node->id).second) continue;
    ring_.push_back({*node, depth_label(edge.type, depth_), depth_});
    ++nodes_read_;
  }
  return true;
}

bool NeighbourWalk::next_depth() {
  if (depth_ > 0) {
    while (read_one()) {
    }
    frontier_.clear();
    frontier_.reserve(ring_.size());
    for (const Neighbour& neighbour : ring_) frontier_.push_back(neighbour.node.id);
    ring_.clear();
  }
  next_from_ = 0;
  ++depth_;
  return !frontier_.empty();
}

Neighbour* NeighbourWalk::ring_at(size_t at) {
  while (ring_.size() <= at && read_one()) {
  }
  return at < ring_.size() ? &ring_[at] : nullptr;
}

std::vector<Neighbour> NeighbourWalk::next_ring() {
  if (!next_depth()) return {};
  while (read_one()) {
  }
  return ring_;
}

std::vector<Neighbour> expand_neighbour_links(const QueryEngine& engine, std::string_view pivot_id,
                                              uint32_t max_depth, bool incoming_first) {
  LinkReader links(*engine.db);
  NeighbourWalk walk(links, pivot_id, incoming_first);
  std::vector<Neighbour> neighbours;
  for (uint32_t depth = 1; depth <= max_depth; ++depth) {
    std::vector<Neighbour> ring = walk.next_ring();
    if (ring.empty()) break;
    neighbours.insert(neighbours.end(), std::make_move_iterator(ring.begin()),
                      std::make_move_iterator(ring.end()));
  }
  return neighbours;
}

std::vector<Neighbour> expand_neighbours(const QueryEngine& engine, std::string_view pivot_id,
                                         uint32_t max_depth, bool incoming_first) {
  std::vector<Neighbour> neighbours = expand_neighbour_links(engine, pivot_id, max_depth, incoming_first);
  // The walk reads narrow rows; only the nodes it returns are read whole, in batches.
  std::vector<std::string> ids;
  ids.reserve(neighbours.size());
  for (const auto& neighbour : neighbours) ids.push_back(neighbour.node.id);
  std::unordered_map<std::string, db::Node> full = full_nodes(*engine.db, ids);
  for (auto& neighbour : neighbours) {
    if (auto found = full.find(neighbour.node.id); found != full.end())
      neighbour.node = std::move(found->second);
  }
  return neighbours;
}

}  // namespace zarn::graph::query_engine
