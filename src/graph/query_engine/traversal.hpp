#pragma once
// Breadth-first walks over one repository's edges: the dependents of a symbol (callers, importers,
// containers, then theirs) for the impact report and the commands built on it, and the neighbourhood of a
// capsule pivot in both directions. Read-only, one index query at a time; any thread. Results come in the
// order of discovery, uncapped and unsorted: the index returns edge rows in a fixed order, so the same index
// gives the same walk.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "db/records.hpp"
#include "graph/query_engine/engine.hpp"
#include "graph/query_engine/link_reader.hpp"

namespace zarn::graph::query_engine {

// One dependent found by `traverse`.
struct TraversalHit {
  // As the walk's narrow edge rows read it: signature, return type, docstring, body and skeletons are
  // absent. Fetch the node by id where those are needed.
  db::Node node;
  std::string relation;   // the chain of edge types from the start: "CALLS (depth 1) → IMPORTS"
  std::string edge_type;  // of the edge that reached the node, as stored
  std::optional<std::string> via_name;  // the node it was reached from; always set by `traverse`
  std::optional<std::string> via_fqn;
  std::optional<uint32_t> call_site_line;  // of the reaching edge
  uint32_t depth = 0;                      // 1 for a direct dependent of a start node
};

// One node around a pivot, with the last edge's label "CALLS (depth 2)".
struct Neighbour {
  db::Node node;  // the full row
  std::string label;
  uint32_t depth = 0;
};

// The nodes with edges pointing at `start`, then theirs, up to `max_depth` steps. A container start (class,
// struct, trait, ...) walks from its members too; none of the start nodes is ever a hit. A call edge below
// confidence 0.5 is not followed. Each node is reported once, through the first edge row that reached it.
// Throws the first failing query's `Error`.
std::vector<TraversalHit> traverse(const QueryEngine& engine, const db::Node& start, uint32_t max_depth);
// The callers of `start` (of its members, for a container): the first step of `traverse` along call edges
// alone, so that neither the file or class that contains it nor a module that imports it counts.
std::vector<TraversalHit> call_sites(const QueryEngine& engine, const db::Node& start);
// The same walk over a reader that many walks share, so that each far node is read once for all of them
// (the dependents of every symbol of a diff).
std::vector<TraversalHit> traverse(LinkReader& links, const db::Node& start, uint32_t max_depth);

// The neighbours of a pivot along edges of both directions, one depth at a time, so that a caller that needs
// only the nearest rings reads no further: ring d holds the nodes first reached at depth d, in the order the
// breadth-first walk meets them. With `incoming_first` each node's incoming edges are taken before its
// outgoing ones. Borrows the reader, which may serve many walks in turn on its thread.
class NeighbourWalk {
public:
  NeighbourWalk(LinkReader& links, std::string_view pivot_id, bool incoming_first);

  // Begins the next depth, 1 on the first call, once the ring before it is read to its end. False when that
  // ring was empty: the walk has reached every node. Throws the first failing query's `Error`.
  bool next_depth();
  // The current ring's neighbour at `at`, reading the ring only as far as that: its nodes in the order the
  // whole ring would hold them. Null past the ring's end. Throws the first failing query's `Error`.
  Neighbour* ring_at(size_t at);
  // How much of the current ring is read.
  size_t ring_read() const { return ring_.size(); }
  // The nodes at the next depth, read whole; empty once the walk has reached every node.
  std::vector<Neighbour> next_ring();

  // What the walk has read so far: the nodes it placed in its rings, and the edges that led to them.
  uint64_t nodes_read() const { return nodes_read_; }
  uint64_t edges_read() const { return edges_read_; }

private:
  // Reads the neighbours of the next node of the last ring into the current one; false when none is left.
  bool read_one();

  LinkReader* links_;
  IdSet visited_;
  std::vector<std::string> frontier_;  // the last ring's ids, in its order
  size_t next_from_ = 0;               // of `frontier_`, the first whose neighbours are not read yet
  std::vector<Neighbour> ring_;        // the current ring, as far as it is read
  uint32_t depth_ = 0;
  bool incoming_first_;
  uint64_t nodes_read_ = 0;
  uint64_t edges_read_ = 0;
};

// The neighbours of a pivot along edges of both directions, up to `max_depth` steps; with `incoming_first`
// each node's incoming edges are taken before its outgoing ones. No confidence rule and no container start.
std::vector<Neighbour> expand_neighbours(const QueryEngine& engine, std::string_view pivot_id,
                                         uint32_t max_depth, bool incoming_first);
// The same walk with each node as the walk read it: without signature, docstring, body or skeletons, for a
// caller that shows only some of them and reads those whole.
std::vector<Neighbour> expand_neighbour_links(const QueryEngine& engine, std::string_view pivot_id,
                                              uint32_t max_depth, bool incoming_first);

}  // namespace zarn::graph::query_engine
