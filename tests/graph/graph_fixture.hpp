#pragma once
// An index in a temporary folder and a query engine over it, with helpers to add edges by hand.

#include <memory>
#include <string>
#include <vector>

#include "db/fixture.hpp"
#include "db/graph_db/edges.hpp"
#include "graph/query_engine/engine.hpp"

namespace zarn::graph::testing {

using db::testing::make_edge;
using db::testing::make_node;

inline db::Edge edge_at(std::string source, std::string target, std::string type, float confidence,
                        std::optional<uint32_t> line = std::nullopt) {
  db::Edge edge = make_edge(std::move(source), std::move(target), std::move(type), line);
  edge.confidence = confidence;
  return edge;
}

class GraphTest : public db::testing::IndexTest {
protected:
  // The test owns the index; the engine only borrows it.
  query_engine::QueryEngine engine{{}, {}, std::shared_ptr<const db::GraphDb>(std::shared_ptr<void>(), &db)};

  void nodes(const std::vector<db::Node>& list) { db::testing::add_nodes(db, list); }
  void edges(const std::vector<db::Edge>& list) { db::insert_edges(db, list); }
};

}  // namespace zarn::graph::testing
