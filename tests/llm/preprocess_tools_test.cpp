#include <gtest/gtest.h>

#include "llm/preprocess/tools.hpp"
#include "preprocess_fixture.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

using testing::PreprocessIndex;
using testing::symbol;

TEST(ToolListings, FiveLinesAtMost) {
  std::vector<db::Node> nodes;
  for (uint32_t i = 1; i <= 7; ++i)
    nodes.push_back(symbol(std::to_string(i), "f" + std::to_string(i), "a.rs", i));
  nodes[0].is_exported = true;
  const std::string listing = format_node_list(nodes);
  EXPECT_TRUE(listing.starts_with("1.a.rs::f1(L1-L5)function,exp\n2.a.rs::f2(L2-L6)function\n"));
  EXPECT_TRUE(listing.ends_with("5.a.rs::f5(L5-L9)function\n"));
  EXPECT_EQ(format_node_list({}), "(none)");

  const std::vector<db::Neighbor> pairs = {{symbol("1", "run", "a.rs", 3), db::Edge{.type = "CALLS"}},
                                           {symbol("2", "go", "b.rs", 8), db::Edge{.type = ""}}};
  EXPECT_EQ(format_edge_list(pairs, "callers"), "1.a.rs::run(L3) [CALLS]\n2.b.rs::go(L8)\n");
  EXPECT_EQ(format_edge_list({}, "callees"), "(callees:none)");

  db::Node node = symbol("1", "run", "a.rs", 3);
  EXPECT_EQ(describe_node(node), "a.rs::run(L3-L7) function\nrun");
  node.signature = "fn run(x: u8)";
  EXPECT_EQ(describe_node(node), "a.rs::run(L3-L7) function\nfn run(x: u8)");
}

class Tools : public PreprocessIndex {
protected:
  void SetUp() override {
    add({symbol("p", "parse_config", "src/config/loader.rs", 10), symbol("r", "read_file", "src/io.rs", 4),
         symbol("t", "Thing", "src/thing.rs", 2, "struct"), symbol("m", "main", "src/main.rs", 1)});
    link("m", "p");
    link("p", "r");
  }
  std::string run(Tool tool, std::string argument) {
    return run_tool(ToolRequest{tool, std::move(argument)}, ctx, state);
  }
  PreprocessContext ctx = context();
  AgenticState state;
};

TEST_F(Tools, ResolvesFqnsThenNamesWithoutCaseThenParts) {
  EXPECT_EQ(resolve_ref("src/io.rs::read_file", *index)->id, "r");
  EXPECT_EQ(resolve_ref("pkg::thing", *index)->id, "t");
  EXPECT_EQ(resolve_ref("config::", *index)->id, "p");
  EXPECT_FALSE(resolve_ref("nowhere::absent", *index));
}

TEST_F(Tools, EachToolAnswersFromTheIndex) {
  struct Case {
    Tool tool;
    std::string argument;
    std::string result;
  };
  const std::vector<Case> cases = {
      {Tool::Callers, "parse_config", "1.src/main.rs::main(L1) [CALLS]\n"},
      {Tool::Callees, "src/config/loader.rs::parse_config", "1.src/io.rs::read_file(L4) [CALLS]\n"},
      {Tool::Callers, "main", "(callers:none)"},
      {Tool::Callees, "ghost_symbol", "(not found)"},
      {Tool::Lookup, "src/thing.rs::Thing", "src/thing.rs::Thing(L2-L6) struct\nThing"},
      {Tool::Lookup, "nowhere/at/all.rs", "(not found)"},
      {Tool::CoChange, "src/io.rs", "(none)"},
      {Tool::Impact, "ghost_symbol", "(not found)"},
  };
  for (const Case& c : cases) EXPECT_EQ(run(c.tool, c.argument), c.result) << c.argument;
}

TEST_F(Tools, LookupOfAFileDescribesItsFirstNode) {
  add({symbol("s", "setup", "src/boot.rs", 20), symbol("z", "zeta_first", "src/boot.rs", 5)});
  EXPECT_EQ(run(Tool::Lookup, "src/boot.rs"), "src/boot.rs::zeta_first(L5-L9) function\nzeta_first");
}

TEST_F(Tools, SearchFallsBackToNamesAndRecordsEveryQuery) {
  const std::string hit = run(Tool::Search, "parse_config");
  EXPECT_NE(hit.find("src/config/loader.rs::parse_config"), std::string::npos);
  // No full-text word matches a fragment inside a name; the name search does.
  EXPECT_EQ(run(Tool::Search, "_fil"), "1.src/io.rs::read_file(L4-L8)function\n");
  run(Tool::Search, "_fil");
  EXPECT_EQ(state.tried_queries, (std::vector<std::string>{"parse_config", "_fil", "_fil"}));
}

TEST_F(Tools, CoChangeShowsPercentages) {
  db::upsert_co_change_edge(*index,
                            {{"src/io.rs", "src/main.rs", 0.426, 3}, {"src/thing.rs", "src/io.rs", 0.9, 9}});
  EXPECT_EQ(run(Tool::CoChange, "src/io.rs"), "1.src/thing.rs (90%)\n2.src/main.rs (43%)\n");
}

TEST_F(Tools, ImpactReportIsCutAt600Bytes) {
  std::vector<db::Node> callers;
  for (int i = 0; i < 40; ++i) {
    callers.push_back(symbol("c" + std::to_string(i), "caller_number_" + std::to_string(i), "src/callers.rs",
                             static_cast<uint32_t>(10 + i)));
  }
  add(callers);
  for (int i = 0; i < 40; ++i) link("c" + std::to_string(i), "r");
  const std::string report = run(Tool::Impact, "read_file");
  EXPECT_NE(report.find("caller_number_"), std::string::npos);
  EXPECT_TRUE(report.ends_with("...")) << report;
  EXPECT_LE(report.size(), 603U);
}

}  // namespace
}  // namespace zarn::prose_compress::llm::preprocess
