#include "graph/query_engine/traversal.hpp"

#include <gtest/gtest.h>

#include "db/graph_db/edges.hpp"
#include "graph/query_engine/link_reader.hpp"
#include "graph_fixture.hpp"

namespace zarn::graph::testing {
namespace {

using query_engine::expand_neighbours;
using query_engine::traverse;

struct Seen {
  std::string name, relation, edge_type, via;
  uint32_t depth;
  bool operator==(const Seen&) const = default;
};

std::vector<Seen> seen(const std::vector<query_engine::TraversalHit>& hits) {
  std::vector<Seen> out;
  for (const auto& hit : hits) {
    out.push_back({hit.node.name, hit.relation, hit.edge_type, hit.via_name.value_or("-"), hit.depth});
  }
  return out;
}

class TraverseTest : public GraphTest {
protected:
  db::Node s = make_node("s", "save", "s.rs", 1);
  void SetUp() override {
    nodes({s, make_node("a", "handle", "a.rs", 1), make_node("b", "route", "b.rs", 1),
           make_node("x", "guess", "x.rs", 1)});
  }
};

TEST_F(TraverseTest, ChainsRelationsBreadthFirstUpToTheDepth) {
  edges({make_edge("a", "s", "CALLS", 4), make_edge("b", "a", "IMPORTS")});
  const std::vector<Seen> both = {{"handle", "CALLS (depth 1)", "CALLS", "save", 1},
                                  {"route", "CALLS (depth 1) → IMPORTS", "IMPORTS", "handle", 2}};
  EXPECT_EQ(seen(traverse(engine, s, 2)), both);
  EXPECT_EQ(seen(traverse(engine, s, 1)), std::vector<Seen>(both.begin(), both.begin() + 1));
  EXPECT_TRUE(traverse(engine, s, 0).empty());
  const auto hits = traverse(engine, s, 1);
  EXPECT_EQ(hits[0].call_site_line, 4u);
  EXPECT_EQ(hits[0].via_fqn, "s.rs::save");
}

TEST_F(TraverseTest, UnsureCallsAreNotFollowedButLeaveTheNodeReachable) {
  edges({edge_at("x", "s", "CALLS", 0.4f), edge_at("a", "s", "calls", 0.5f),
         edge_at("x", "s", "IMPORTS", 0.1f), edge_at("b", "s", "Calls", 0.49f)});
  // Rows come by edge type as stored: "CALLS", "Calls", "IMPORTS", "calls".
  const std::vector<Seen> expected = {{"guess", "IMPORTS (depth 1)", "IMPORTS", "save", 1},
                                      {"handle", "calls (depth 1)", "calls", "save", 1}};
  EXPECT_EQ(seen(traverse(engine, s, 3)), expected);
}

TEST_F(TraverseTest, CyclesEndAndTheStartIsNeverAHit) {
  edges({make_edge("s", "a"), make_edge("a", "s"), make_edge("b", "a"), make_edge("a", "b")});
  const std::vector<Seen> expected = {{"handle", "CALLS (depth 1)", "CALLS", "save", 1},
                                      {"route", "CALLS (depth 1) → CALLS", "CALLS", "handle", 2}};
  EXPECT_EQ(seen(traverse(engine, s, 10)), expected);
}

TEST_F(GraphTest, AContainerWalksFromItsMembers) {
  const db::Node cls = make_node("c", "Store", "c.rs", 1, "class");
  db::Node capital = cls;
  capital.type = "Class";
  nodes({cls, make_node("m1", "get", "c.rs", 2, "method"), make_node("m2", "put", "c.rs", 3, "method"),
         make_node("m3", "drop", "c.rs", 4, "method"), make_node("u1", "reader", "u.rs", 1),
         make_node("u2", "writer", "u.rs", 9)});
  edges({make_edge("c", "m1", "CONTAINS"), make_edge("c", "m2", "contains"), make_edge("c", "m3", "Contains"),
         make_edge("u1", "m1"), make_edge("u2", "c", "IMPORTS"), make_edge("m2", "m1")});
  const std::vector<Seen> expected = {{"writer", "IMPORTS (depth 1)", "IMPORTS", "Store", 1},
                                      {"reader", "CALLS (depth 1)", "CALLS", "get", 1}};
  EXPECT_EQ(seen(traverse(engine, cls, 2)), expected);  // members are start nodes, never hits
  const std::vector<Seen> plain = {{"writer", "IMPORTS (depth 1)", "IMPORTS", "Store", 1}};
  EXPECT_EQ(seen(traverse(engine, capital, 2)), plain);
}

TEST_F(GraphTest, NeighboursGoBothWaysInTheAskedOrderAndComeWhole) {
  db::Node q = make_node("q", "callee", "q.rs");
  q.raw_body = "fn callee() {}";
  nodes({make_node("p", "pivot", "p.rs"), q, make_node("r", "caller", "r.rs"),
         make_node("t", "deeper", "t.rs")});
  edges({make_edge("p", "q"), make_edge("r", "p"), make_edge("t", "r", "IMPORTS")});
  auto names = [](const std::vector<query_engine::Neighbour>& list) {
    std::vector<std::string> out;
    for (const auto& n : list) out.push_back(n.node.name + " " + n.label);
    return out;
  };
  EXPECT_EQ(names(expand_neighbours(engine, "p", 1, true)),
            (std::vector<std::string>{"caller CALLS (depth 1)", "callee CALLS (depth 1)"}));
  EXPECT_EQ(names(expand_neighbours(engine, "p", 1, false)),
            (std::vector<std::string>{"callee CALLS (depth 1)", "caller CALLS (depth 1)"}));
  const auto two = expand_neighbours(engine, "p", 2, true);
  EXPECT_EQ(names(two), (std::vector<std::string>{"caller CALLS (depth 1)", "callee CALLS (depth 1)",
                                                  "deeper IMPORTS (depth 2)"}));
  EXPECT_EQ(two[1].node.raw_body, "fn callee() {}");
  EXPECT_TRUE(expand_neighbours(engine, "p", 0, true).empty());
}

// A ring read a neighbour at a time holds what the whole ring holds, in its order, and reads no further than
// asked: the second ring's first node needs only the first node of the first ring expanded.
TEST_F(GraphTest, ARingReadInPartsIsThePrefixOfTheWholeRing) {
  nodes({make_node("p", "pivot", "p.rs"), make_node("a", "first", "a.rs"), make_node("b", "second", "b.rs"),
         make_node("a1", "under_first", "a1.rs"), make_node("a2", "also_first", "a2.rs"),
         make_node("b1", "under_both", "b1.rs"), make_node("b2", "under_second", "b2.rs")});
  edges({make_edge("a", "p"), make_edge("b", "p"), make_edge("a1", "a"), make_edge("a2", "a"),
         make_edge("b1", "b"), make_edge("b1", "a"), make_edge("b2", "b")});
  auto names = [](const std::vector<query_engine::Neighbour>& ring) {
    std::vector<std::string> out;
    for (const auto& n : ring) out.push_back(n.node.name);
    return out;
  };
  query_engine::LinkReader whole_links(*engine.db);
  query_engine::NeighbourWalk whole(whole_links, "p", true);
  EXPECT_EQ(names(whole.next_ring()), (std::vector<std::string>{"first", "second"}));
  const std::vector<query_engine::Neighbour> second_ring = whole.next_ring();
  EXPECT_EQ(names(second_ring),
            (std::vector<std::string>{"under_first", "also_first", "under_both", "under_second"}));

  query_engine::LinkReader links(*engine.db);
  query_engine::NeighbourWalk walk(links, "p", true);
  ASSERT_TRUE(walk.next_depth());
  ASSERT_TRUE(walk.next_depth());  // reads the rest of the first ring
  ASSERT_NE(walk.ring_at(0), nullptr);
  EXPECT_EQ(walk.ring_at(0)->node.name, "under_first");
  EXPECT_EQ(walk.ring_read(), 3u);  // "first" alone expanded: b1 came through it
  EXPECT_EQ(walk.nodes_read(), 5u);
  for (size_t i = 0; i < second_ring.size(); ++i) {
    EXPECT_EQ(walk.ring_at(i)->node.name, second_ring[i].node.name);
  }
  EXPECT_EQ(walk.ring_at(4), nullptr);
  EXPECT_EQ(walk.nodes_read(), 6u);
  ASSERT_TRUE(walk.next_depth());
  EXPECT_EQ(walk.ring_at(0), nullptr);
  EXPECT_FALSE(walk.next_depth());
}

TEST_F(GraphTest, WalkRowsComeInTheIndexsEdgeOrder) {
  nodes({make_node("t", "target", "t.rs", 1), make_node("a", "alpha", "b.rs", 9),
         make_node("b", "beta", "b.rs", 2), make_node("c", "gamma", "a.rs", 5),
         make_node("d", "delta", "a.rs", 5)});
  edges({make_edge("a", "t", "CALLS", 4), make_edge("a", "t", "CALLS"), make_edge("b", "t", "CALLS", 1),
         make_edge("c", "t", "IMPORTS"), make_edge("d", "t", "CALLS", 7), make_edge("c", "t", "CALLS", 3),
         make_edge("t", "a", "CONTAINS"), make_edge("t", "c", "CALLS"), make_edge("t", "d", "CALLS")});
  query_engine::LinkReader reader(db);
  for (const bool incoming : {true, false}) {
    const auto expected = incoming ? db::get_incoming_links(db, "t") : db::get_outgoing_links(db, "t");
    const auto links = incoming ? reader.incoming("t") : reader.outgoing("t");
    ASSERT_EQ(links.size(), expected.size());
    for (size_t i = 0; i < links.size(); ++i) {
      EXPECT_EQ(*links[i].node, expected[i].node) << i;
      EXPECT_EQ(links[i].edge, expected[i].edge) << i;
    }
  }
}

// A folder's importers reach a walk once, at the first exported node of the folder it expands: neither a
// member that is not exported nor a second member takes them away from, or gives them again to, the walk.
TEST_F(GraphTest, FolderImportersReachTheWalkAtItsFirstExportedMember) {
  std::vector<db::Node> list = {
      make_node("s", "start", "s.rs", 1),        make_node("v", "inner", "lib/v.rs", 1),
      make_node("t", "outer", "lib/t.rs", 1),    make_node("u", "again", "lib/u.rs", 1),
      make_node("i1", "main", "app/main.rs", 1), make_node("i2", "run", "cli.rs", 1)};
  for (db::Node& node : list) node.is_exported = node.id != "v";
  nodes(list);
  edges({make_edge("v", "s", "CALLS", 1), make_edge("t", "v", "CALLS", 2), make_edge("u", "t", "CALLS", 3)});
  db::insert_folder_imports(db,
                            {{.source_id = "i1", .folder = "lib/", .call_site_line = 3, .confidence = 0.7f},
                             {.source_id = "i2", .folder = "lib/", .call_site_line = 5, .confidence = 0.7f}});
  const std::string two = "CALLS (depth 1) → CALLS";
  const std::vector<Seen> expected = {{"inner", "CALLS (depth 1)", "CALLS", "start", 1},
                                      {"outer", two, "CALLS", "inner", 2},
                                      {"again", two + " → CALLS", "CALLS", "outer", 3},
                                      {"main", two + " → IMPORTS", "IMPORTS", "outer", 3},
                                      {"run", two + " → IMPORTS", "IMPORTS", "outer", 3}};
  EXPECT_EQ(seen(traverse(engine, list[0], 4)), expected);
}

// The walk spells folder imports out itself, from each folder's importers and members read once: the rows,
// ids and order are those of the index's edge view, on a second read too, and a skipped node drops out. A
// folder's members are the exported nodes directly in it, not those of its subfolders, before or after
// which its own files sort.
TEST_F(GraphTest, WalkRowsSpellFolderImportsOutAsTheIndexDoes) {
  std::vector<db::Node> list = {
      make_node("t", "target", "lib/t.rs", 4),     make_node("u", "other", "lib/u.rs", 1),
      make_node("w", "wide", "pkg/w.rs", 1),       make_node("v", "hidden", "pkg/v.rs", 1),
      make_node("s", "nested", "pkg/sub/s.rs", 1), make_node("q", "deeper", "pkg/sub/in/q.rs", 1),
      make_node("z", "after", "pkg/z.rs", 1),      make_node("a", "apart", "pkg.rs", 1),
      make_node("i1", "main", "app/main.rs", 1),   make_node("i2", "run", "cli.rs", 1)};
  for (db::Node& node : list) node.is_exported = node.id != "v";
  nodes(list);
  edges({make_edge("i1", "t", "CALLS", 9)});
  db::insert_folder_imports(db,
                            {{.source_id = "i1", .folder = "lib/", .call_site_line = 3, .confidence = 0.7f},
                             {.source_id = "i2", .folder = "lib/", .call_site_line = 5, .confidence = 0.7f},
                             {.source_id = "t", .folder = "pkg/", .call_site_line = 2, .confidence = 0.7f}});
  query_engine::LinkReader reader(db);
  for (int pass = 0; pass < 2; ++pass) {
    for (const bool incoming : {true, false}) {
      const auto expected = incoming ? db::get_incoming_links(db, "t") : db::get_outgoing_links(db, "t");
      const auto links = incoming ? reader.incoming("t") : reader.outgoing("t");
      ASSERT_EQ(links.size(), incoming ? 3u : 2u);
      ASSERT_EQ(links.size(), expected.size());
      for (size_t i = 0; i < links.size(); ++i) {
        EXPECT_EQ(*links[i].node, expected[i].node) << i;
        EXPECT_EQ(links[i].edge, expected[i].edge) << i;
      }
    }
  }
  const query_engine::IdSet skip{"i2"};
  EXPECT_EQ(reader.incoming("u", &skip).size(), 1u);
  EXPECT_EQ(reader.incoming("w").size(), 1u);
  EXPECT_TRUE(reader.incoming("v").empty());
}

}  // namespace
}  // namespace zarn::graph::testing
