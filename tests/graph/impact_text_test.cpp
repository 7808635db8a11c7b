#include "graph/query_engine/impact_text.hpp"

#include <gtest/gtest.h>

namespace zarn::graph::query_engine {
namespace {

TraversalHit hit(std::string name, std::string fqn, std::optional<std::string> via = std::nullopt,
                 std::optional<uint32_t> line = std::nullopt) {
  TraversalHit h;
  h.node.name = std::move(name);
  h.node.fqn = std::move(fqn);
  h.node.type = "function";
  h.node.file_path = "src/a.rs";
  h.edge_type = "CALLS";
  h.via_name = std::move(via);
  h.call_site_line = line;
  h.depth = 1;
  return h;
}

TEST(ImpactText, AmbiguousAndDisplayNames) {
  const std::vector<TraversalHit> hits = {hit("save", "src/a.rs::Parser::save"),
                                          hit("load", "src/a.rs::load"), hit("run", "src/a.rs::run"),
                                          hit("run", "src/b.rs::Job::run")};
  const AmbiguousNames ambiguous = ambiguous_names("save", hits);
  EXPECT_EQ(ambiguous, (AmbiguousNames{"run", "save"}));
  EXPECT_TRUE(ambiguous_names("save", {}).empty());
  EXPECT_EQ(display_name(hits[0], ambiguous), "Parser::save");
  EXPECT_EQ(display_name(hits[1], ambiguous), "load");
  EXPECT_EQ(display_name(hits[2], ambiguous), "run");  // a single "::"
  EXPECT_EQ(display_name(hits[3], ambiguous), "Job::run");
  EXPECT_EQ(display_name(hit("x", "a.rs::A::B::x"), {"x"}), "B::x");
}

TEST(ImpactText, TreeLines) {
  std::string out;
  tree_line({}, out, hit("route", "r.rs::route", "handle", 12), 1, "save");
  tree_line({}, out, hit("route", "r.rs::route", "handle"), 2, "save");
  tree_line({}, out, hit("route", "r.rs::route", "save"), 1, "save");
  EXPECT_EQ(out,
            "  ├── route (function) — CALLS via handle at src/a.rs:12\n"
            "    ├── route (function) — CALLS\n"
            "  ├── route (function) — CALLS\n");
}

TEST(ImpactText, BranchesWriteEachFqnOnceAndEndCycles) {
  const TraversalHit a = hit("a", "f::a"), b = hit("b", "f::b"), c = hit("c", "f::c"), d = hit("d", "f::d");
  const ChildrenByFqn children = {{"f::a", {&b, &c}}, {"f::b", {&d, &a}}, {"f::c", {&d}}};
  std::unordered_set<std::string> visited;
  std::string out;
  render_tree_branch(out, a, 1, "s", children, visited, {});
  EXPECT_EQ(out,
            "  ├── a (function) — CALLS\n"
            "    ├── b (function) — CALLS\n"
            "      ├── d (function) — CALLS\n"
            "    ├── c (function) — CALLS\n");
  render_tree_branch(out, c, 1, "s", children, visited, {});  // already written
  EXPECT_EQ(visited.size(), 4u);
  EXPECT_EQ(std::count(out.begin(), out.end(), '\n'), 4);
}

TEST(ImpactText, MermaidIdsAndNotes) {
  EXPECT_EQ(mermaid_id("src/a.rs::Parser"), "src_a_rs__Parser");
  EXPECT_EQ(mermaid_id("dep_3f2a-9c"), "dep_3f2a_9c");
  EXPECT_EQ(mermaid_id("ünï/ç"), "ünï_ç");
  EXPECT_EQ(mermaid_id(""), "");
  EXPECT_EQ(push_line("report\n\n \n", "note"), "report\nnote");
  EXPECT_EQ(push_line("", "note"), "\nnote");
  EXPECT_EQ(push_line("report\n\n", std::nullopt), "report\n\n");
}

}  // namespace
}  // namespace zarn::graph::query_engine
