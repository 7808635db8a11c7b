#include "parser/component_blocks.hpp"

#include <gtest/gtest.h>

namespace zarn::parser {
namespace {

TEST(ComponentBlocks, RazorBlocksSkipQuotesAndComments) {
  const std::string page =
      "<h1>@title</h1>\n@code {\n  // don't stop here }\n  string s = \"}\";\n  /* a '}' */ void Run() "
      "{}\n}\n"
      "x@code { void Glued() {} }\n@functions{ int F() => 1; }\n@code { }\n";
  const std::vector<CodeBlock> blocks = find_component_blocks(page, Language::Razor);
  ASSERT_EQ(blocks.size(), 2u);
  EXPECT_EQ(blocks[0].text,
            "class __ZarnRazorComponent {\n  // don't stop here }\n  string s = \"}\";\n  /* a '}' */ void "
            "Run() {}\n}");
  EXPECT_EQ(blocks[0].line_offset, 1u);
  EXPECT_EQ(blocks[1].text, "class __ZarnRazorComponent { int F() => 1; }");
  EXPECT_EQ(blocks[1].line_offset, 7u);
}

TEST(ComponentBlocks, BracesAndUnterminatedInput) {
  EXPECT_EQ(matching_brace("{ { } \"\\\"}\" }", 0), 12u);
  EXPECT_EQ(matching_brace("{ 'unterminated }", 0), std::nullopt);
  EXPECT_EQ(matching_brace("{ /* } */", 0), std::nullopt);
  EXPECT_TRUE(find_component_blocks("<script>let a;", Language::Vue).empty());
  EXPECT_TRUE(find_component_blocks("---\nconst a = 1;\n", Language::Astro).empty());
}

}  // namespace
}  // namespace zarn::parser
