#include "graph/query_engine/path_kinds.hpp"

#include <gtest/gtest.h>

namespace zarn::graph::query_engine {
namespace {

struct Case {
  std::string_view text;
  bool expected;
};

TEST(PathKinds, AgentAndAssetPaths) {
  constexpr Case kCases[] = {
      {"src/.claude/settings.json", true},
      {".Cursor/rules/x.mdc", true},
      {"notclaude/x.rs", false},
      {".github/instructions/a.md", true},
      {".github/workflows/ci.yml", true},
      {"tools/.github/x", true},
      {"docs/LICENSE", true},
      {"packages/ui/CODEOWNERS", true},
      {"license.rs", false},
      {"app.min.js", true},
      {"yarn.lock", true},
      {"app.js", false},
      {"web/theme.SCSS", true},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_agent_or_asset_path(c.text), c.expected) << c.text;
}

TEST(PathKinds, DocNodeTypes) {
  for (auto type :
       {"json_entry", "markdown_link", "json_manifest", "markdown_section", "markdown_document"}) {
    EXPECT_TRUE(is_doc_node_type(type)) << type;
  }
  EXPECT_FALSE(is_doc_node_type("Markdown_Section"));
  EXPECT_FALSE(is_doc_node_type("function"));
  EXPECT_FALSE(is_doc_node_type(""));
}

TEST(PathKinds, Mentions) {
  struct Mention {
    std::string_view path, mention;
    bool expected;
  };
  constexpr Mention kCases[] = {
      {"src/main.rs", "SRC/Main.rs", true},
      {"src/main.rs", "/home/u/proj/src/main.rs", true},
      {"apps/web/src/main.rs", "src/main.rs", true},
      {"src/main.rs", "lib/main.rs", true},
      {"main.py", "domain.py", false},  // a tail counts only from a folder boundary
      {"main.py", "app/domain.py", false},
      {"foo.rs", "rs", false},
      {"src/rs.py", "rs", false},
      {"rs", "rs", true},
      {"lib/rs", "rs", true},
      {"", "", true},
      {"src/a.rs", "", false},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(path_matches_mention(c.path, c.mention), c.expected) << c.path << " / " << c.mention;
  }
}

TEST(PathKinds, ReportNames) {
  constexpr Case kCases[] = {
      {"FIX_STATUS.md", true},
      {"IMPLEMENTATION_NOTES.md", true},
      {"wip-parser.md", true},
      {"my-summary.txt", true},
      {"Final_Review.md", true},
      {"SUMMARY.md", false},
      {"README.md", false},
      {"implementation_notes.md", false},
      {"API_V2_PLAN.md", true},
      {"API_GATEWAY.md", false},
      {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(is_report_like_file_name(c.text), c.expected) << c.text;
}

TEST(PathKinds, DatedStems) {
  constexpr Case kCases[] = {
      {"2024-03-notes.md", true}, {"notes_2023-11.md", true},
      {"2019-12", true},          {"x2024-03.md", false},
      {"2024-13.md", false},      {"2024-00.md", false},
      {"1899-01.md", false},      {"2024-031.md", false},
      {"a.2024-03", false},       {"", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(has_dated_stem(c.text), c.expected) << c.text;
}

}  // namespace
}  // namespace zarn::graph::query_engine
