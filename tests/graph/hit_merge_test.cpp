#include "graph/query_engine/search/hit_merge.hpp"

#include <gtest/gtest.h>

#include <cmath>

#include "graph/query_engine/search/body_focus.hpp"

namespace zarn::graph::query_engine {
namespace {

ScoredNode hit(std::string file, std::string name, uint32_t start, uint32_t end, float score,
               std::string reason = "") {
  ScoredNode h;
  h.node.id = file + ":" + name + ":" + std::to_string(start);
  h.node.file_path = std::move(file);
  h.node.name = std::move(name);
  h.node.fqn = h.node.file_path + "::" + h.node.name;
  h.node.start_line = start;
  h.node.end_line = end;
  h.node.type = "function";
  h.score = score;
  h.reason = std::move(reason);
  return h;
}

TEST(MergeDuplicateHitsTest, NestedRangesFoldIntoTheWiderWithTheHigherScore) {
  std::vector<ScoredNode> merged = merge_duplicate_hits(
      {hit("a.rs", "run", 20, 30, 5.0f, "inner"), hit("a.rs", "run", 10, 50, 1.0f, "outer"),
       hit("a.rs", "RUN", 10, 60, 2.0f, "widest"), hit("b.rs", "run", 20, 30, 9.0f),
       hit("a.rs", "run", 40, 70, 3.0f)});
  ASSERT_EQ(merged.size(), 3u);
  EXPECT_EQ(merged[0].reason, "widest");
  EXPECT_EQ(merged[0].node.end_line, 60u);
  EXPECT_EQ(merged[0].score, 5.0f);
  EXPECT_EQ(merged[1].node.file_path, "b.rs");
  EXPECT_EQ(merged[2].node.start_line, 40u);  // overlaps only

  merged =
      merge_duplicate_hits({hit("a.rs", "f", 1, 5, NAN, "first"), hit("a.rs", "f", 1, 5, 2.0f, "second")});
  ASSERT_EQ(merged.size(), 1u);
  EXPECT_EQ(merged[0].reason, "first");
  EXPECT_EQ(merged[0].score, 2.0f);
  EXPECT_TRUE(merge_duplicate_hits({}).empty());
}

TEST(ContainerLabelTest, ContainerElseFileName) {
  db::Node node;
  node.file_path = "src/app.rs";
  const std::pair<const char*, const char*> cases[] = {{"", "app.rs"},
                                                       {"src/app.rs::Parser::parse", "Parser"},
                                                       {"src/app.rs::parse", "app.rs"},
                                                       {"x::src/app.rs::parse", "app.rs"},
                                                       {"src/app.rs::::parse", "app.rs"}};
  for (const auto& [fqn, label] : cases) {
    node.fqn = fqn;
    EXPECT_EQ(container_label(node), label) << fqn;
  }
}

TEST(ContainerLabelTest, LabelsSkipDocumentsAndRepeats) {
  const auto node = [](std::string file, std::string fqn, uint32_t line, std::string type = "method") {
    db::Node n;
    n.file_path = std::move(file);
    n.fqn = std::move(fqn);
    n.name = "render";
    n.type = std::move(type);
    n.start_line = n.end_line = line;
    return n;
  };
  // Two definitions in class A of a.py give A once; c.py's A is another file's.
  EXPECT_EQ(container_labels({node("a.py", "a.py::A::render", 1),
                              node("b.md", "b.md::render", 1, "markdown_section"),
                              node("a.py", "a.py::B::render", 5), node("a.py", "a.py::A::render#L9", 9),
                              node("c.py", "c.py::A::render", 1)}),
            (std::vector<std::string>{"A", "B", "A"}));
}

TEST(BodyFocusTest, BestWindowOfMatchingLines) {
  std::string body;
  for (int i = 0; i < 40; ++i)
    body += (i == 5 || i == 7 ? "call Parser here" : "nothing") + std::string("\n");
  EXPECT_EQ(focus_body_lines(body, 100, "the parser", 10), (std::pair<uint32_t, uint32_t>{100, 109}));
  EXPECT_EQ(focus_body_lines(body, 100, "the parser", 3), (std::pair<uint32_t, uint32_t>{105, 107}));
  EXPECT_EQ(focus_body_lines(body, 100, "parser", 0), std::nullopt);
  EXPECT_EQ(focus_body_lines(body, 100, "parser", 40), std::nullopt);
  EXPECT_EQ(focus_body_lines(body, 100, "the and xyz", 10), std::nullopt);
  EXPECT_EQ(focus_body_lines(body, 100, "absent", 10), std::nullopt);

  std::string thirty;
  for (int i = 0; i < 30; ++i) thirty += "parser\r\n";
  EXPECT_EQ(focus_body_lines(thirty, 1, "parser", 10), std::nullopt);
  EXPECT_EQ(focus_body_lines(thirty + "parser", 1, "parser", 30), (std::pair<uint32_t, uint32_t>{1, 30}));
}

}  // namespace
}  // namespace zarn::graph::query_engine
