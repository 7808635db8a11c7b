#include "graph/query_engine/flow_paths.hpp"

#include <fmt/core.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "graph/query_engine/flow_text.hpp"
#include "graph/query_engine/path_heap.hpp"
#include "graph_fixture.hpp"

namespace zarn::graph::testing {
namespace {

using query_engine::find_paths;
using query_engine::LogicPath;

std::vector<std::string> names(const LogicPath& path) {
  std::vector<std::string> out;
  for (const auto& node : path.nodes) out.push_back(node.name);
  return out;
}

TEST(FlowCost, StepCostsFromConfidence) {
  const std::pair<float, uint32_t> kCases[] = {
      {1.0f, 10}, {0.95f, 10}, {0.9f, 11},          {0.8f, 12}, {0.75f, 13},          {0.7f, 14},
      {0.6f, 16}, {0.5f, 20},  {0.0f, 4294967295u}, {-1.0f, 0}, {1e-12f, 4294967295u}};
  for (auto [confidence, cost] : kCases) EXPECT_EQ(query_engine::edge_cost(confidence), cost) << confidence;
}

// Many long paths: as many as fit in the budget, cheapest first, then what was left out; a limit asks for a
// count, 0 for every one.
TEST(FlowText, ShowsThePathsThatFitAndCountsTheRest) {
  db::Node node;
  node.name = std::string(60, 'n');
  node.file_path = "pkg/some/deep/folder/file.go";
  std::vector<LogicPath> paths(300, LogicPath{.nodes = std::vector<db::Node>(12, node), .total_cost = 20});
  const auto headers = [](const std::string& text) {
    size_t count = 0;
    for (size_t at = text.find("Path "); at != std::string::npos; at = text.find("Path ", at + 1)) ++count;
    return count;
  };
  const std::string budgeted = query_engine::logic_paths_text(paths, "a", "b", {.ask_more = "--limit"});
  const size_t shown = headers(budgeted);
  EXPECT_GT(shown, 5u);
  EXPECT_LT(shown, 300u);
  EXPECT_TRUE(
      budgeted.ends_with(fmt::format("… {} more paths\n{} of 300 paths shown, cheapest first; --limit "
                                     "shows more, 0 shows all\n",
                                     300 - shown, shown)))
      << budgeted.substr(budgeted.size() - 200);
  EXPECT_EQ(headers(query_engine::logic_paths_text(paths, "a", "b", {.max_results = 0})), 300u);
  EXPECT_TRUE(
      query_engine::logic_paths_text(paths, "a", "b", {.max_results = 299, .ask_more = "--limit"})
          .ends_with(
              "… 1 more path\n299 of 300 paths shown, cheapest first; --limit shows more, 0 shows all\n"));
}

TEST(FlowHeap, EqualCostsComeOutInTheHeapsFixedOrder) {
  query_engine::PathHeap heap;
  for (uint32_t step : {1, 2, 3, 4}) heap.push({step, 5});
  heap.push({0, 1});
  std::string order;
  while (!heap.empty()) order += fmt::format("{} ", heap.pop().step);
  EXPECT_EQ(order, "0 3 2 1 4 ");  // a pop walks the right child on a tie
}

class FlowTest : public GraphTest {
protected:
  void SetUp() override {
    nodes({make_node("a", "start", "a.rs"), make_node("b", "middle", "b.rs"), make_node("c", "end", "c.rs"),
           make_node("d", "side", "d.rs")});
  }
};

TEST_F(FlowTest, CheapestFirstWithDescriptions) {
  edges({edge_at("a", "b", "CALLS", 1.0f, 3), edge_at("b", "c", "IMPORTS", 1.0f),
         edge_at("a", "c", "CALLS", 0.45f, 9)});
  const auto paths = find_paths(engine, "a.rs::start", "c.rs::end", 3);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(names(paths[0]), (std::vector<std::string>{"start", "middle", "end"}));
  EXPECT_EQ(paths[0].edges_description, (std::vector<std::string>{"CALLS [line 3]", "IMPORTS []"}));
  EXPECT_EQ(paths[0].total_cost, 20.0f);
  EXPECT_EQ(names(paths[1]), (std::vector<std::string>{"start", "end"}));
  EXPECT_EQ(paths[1].total_cost, 22.0f);
  EXPECT_EQ(find_paths(engine, "a.rs::start", "c.rs::end", 1).size(), 1u);
  EXPECT_TRUE(find_paths(engine, "a.rs::start", "c.rs::end", 0).empty());
  EXPECT_TRUE(find_paths(engine, "c.rs::end", "a.rs::start", 3).empty());  // only outgoing edges
}

TEST_F(FlowTest, SameSymbolParallelEdgesAndCycles) {
  edges({make_edge("a", "b", "CALLS", 3), make_edge("a", "b", "CALLS", 9), make_edge("b", "a"),
         make_edge("b", "c")});
  const auto self = find_paths(engine, "a.rs::start", "a.rs::start", 3);
  ASSERT_EQ(self.size(), 1u);
  EXPECT_EQ(names(self[0]), std::vector<std::string>{"start"});
  EXPECT_TRUE(self[0].edges_description.empty());
  EXPECT_EQ(self[0].total_cost, 0.0f);
  const auto paths = find_paths(engine, "a.rs::start", "c.rs::end", 5);
  ASSERT_EQ(paths.size(), 1u);  // the second A->B edge makes the same node path
  EXPECT_EQ(paths[0].edges_description, (std::vector<std::string>{"CALLS [line 3]", "CALLS []"}));
}

TEST_F(FlowTest, UnsureEdgesSaturateInsteadOfWrapping) {
  edges({edge_at("a", "b", "CALLS", 0.0f), edge_at("b", "c", "CALLS", 0.0f), edge_at("a", "d", "CALLS", 1.0f),
         edge_at("d", "c", "CALLS", 0.0f)});
  const auto paths = find_paths(engine, "a.rs::start", "c.rs::end", 3);
  ASSERT_EQ(paths.size(), 2u);
  EXPECT_EQ(names(paths[0]), (std::vector<std::string>{"start", "side", "end"}));
  EXPECT_EQ(paths[1].total_cost, 4294967295.0f);
}

TEST_F(FlowTest, MissingEndpointsAreNamedStartFirst) {
  auto message = [&](std::string_view from, std::string_view to) {
    try {
      find_paths(engine, from, to, 3);
    } catch (const Error& e) {
      return e.message();
    }
    return std::string("no error");
  };
  EXPECT_EQ(message("x::y", "z::w"), "Start node not found: x::y");
  EXPECT_EQ(message("a.rs::start", "z::w"), "End node not found: z::w");
}

}  // namespace
}  // namespace zarn::graph::testing
