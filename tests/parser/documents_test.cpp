#include <gtest/gtest.h>

#include "parser/parse.hpp"
#include "parser/parse_rows.hpp"

namespace zarn::parser {
namespace {

using namespace parse_rows;

TEST(Markdown, LinksStandUnderTheirInnermostSectionWithUniqueFqns) {
  const ParseResult r =
      parse_source("# Hello, World!\n## Sub\nsee https://a.example/x and https://b.example/y.\n", "g.md", "");
  EXPECT_EQ(rows(r), (List{"markdown_document|g.md::doc", "markdown_section|g.md#hello--world-L1",
                           "markdown_section|g.md#sub-L2", "markdown_link|g.md#link-L3",
                           "markdown_link|g.md#link-L3#L3"}));
  EXPECT_EQ(r.nodes[3].name, "https://a.example/x");
  EXPECT_EQ(r.nodes[4].name, "https://b.example/y");  // the full stop is not part of it
  ASSERT_EQ(r.relations.size(), 4u);
  EXPECT_EQ(r.relations[0].source_id, r.nodes[0].id);  // document -> Hello
  EXPECT_EQ(r.relations[1].source_id, r.nodes[1].id);  // Hello -> Sub
  EXPECT_EQ(r.relations[2].source_id, r.nodes[2].id);  // Sub -> both links
  EXPECT_EQ(r.relations[3].source_id, r.nodes[2].id);
  EXPECT_EQ(r.relations[1].type, "contains");
  EXPECT_EQ(r.relations[3].call_site_line, 3u);
  EXPECT_EQ(r.nodes[1].signature, "# Hello, World!");
  EXPECT_EQ(r.nodes[1].end_line, 3u);  // includes its subsection
  EXPECT_EQ(r.nodes[0].name, "g");
  EXPECT_EQ(r.language, "markdown");
}

TEST(Markdown, HeadingsOutsideFencesOnly) {
  const ParseResult r = parse_source(
      "Intro line\ncontinues here\n\n#Title\n####### Seven\n## Install ##\n#\n## ##\n"
      "~~~\n# in tilde\n```\n# still tilde\n~~~\n```\n# in backticks\n```\n# A\n## B\n# C\n",
      "docs/r.md", "");
  EXPECT_EQ(rows(r), (List{"markdown_document|docs/r.md::doc", "markdown_section|docs/r.md#install-L6",
                           "markdown_section|docs/r.md#a-L17", "markdown_section|docs/r.md#b-L18",
                           "markdown_section|docs/r.md#c-L19"}));
  EXPECT_EQ(r.nodes[0].docstring, "Intro line continues here");
  EXPECT_EQ(named(r, "A").end_line, 18u);
  EXPECT_EQ(r.relations[3].source_id, r.nodes[0].id);  // C's parent is the document
}

TEST(Markdown, BodiesAndDocumentEdges) {
  const ParseResult first = parse_source("# Title\n\nBody text.\n", "t.md", "");
  EXPECT_EQ(first.nodes[0].docstring, std::nullopt);
  EXPECT_EQ(first.nodes[1].docstring, "Body text.");

  std::string long_body = "# Long\n" + std::string(7000, 'a') + "\n\n" + std::string(2000, 'b') + "\n";
  const ParseResult cut = parse_source(long_body, "l.md", "");
  EXPECT_EQ(cut.nodes[1].docstring, std::string(7000, 'a') + "\n\u2026");

  const ParseResult empty = parse_source("", "e.md", "");
  ASSERT_EQ(empty.nodes.size(), 1u);
  EXPECT_EQ(empty.nodes[0].end_line, 1u);
  EXPECT_EQ(empty.nodes[0].docstring, std::nullopt);

  // A byte-order mark does not hide the first heading; a short address is no link.
  const ParseResult bom = parse_source("\xEF\xBB\xBF# Top\nhttp://a http://abc.de\n", "b.md", "");
  EXPECT_EQ(rows(bom), (List{"markdown_document|b.md::doc", "markdown_section|b.md#top-L1",
                             "markdown_link|b.md#link-L2"}));
}

// zarn's own sections in an agent instruction file are not the project's text: the user's text around them
// is parsed as ever, and a file of nothing but zarn's sections gives no node. A start marker left without
// its end is the user's text.
TEST(Markdown, LeavesOutTheSectionsZarnWrote) {
  const ParseResult mixed = parse_source(
      "# House rules\nUse tabs.\n\n<!-- zarn v3.2.0 -->\n## Tools\nCall get_context_capsule first.\n"
      "<!-- /zarn -->\n# Later\n<!-- zarn -->\n## Old tools\n<!-- /zarn -->\n",
      "CLAUDE.md", "");
  EXPECT_EQ(rows(mixed),
            (List{"markdown_document|CLAUDE.md::doc", "markdown_section|CLAUDE.md#house-rules-L1",
                  "markdown_section|CLAUDE.md#later-L8"}));
  EXPECT_EQ(named(mixed, "House rules").docstring, "Use tabs.");

  EXPECT_TRUE(parse_source("<!-- zarn v3.2.0 -->\n# Tools\nhttps://zarn.example/docs\n<!-- /zarn -->\n",
                           ".github/copilot-instructions.md", "")
                  .nodes.empty());
  const ParseResult unpaired = parse_source("<!-- zarn v3.2.0 -->\n# Mine\n", "AGENTS.md", "");
  EXPECT_EQ(rows(unpaired), (List{"markdown_document|AGENTS.md::doc", "markdown_section|AGENTS.md#mine-L2"}));
}

TEST(Manifest, EntriesLinksAndSummaries) {
  const ParseResult r = parse_source(
      R"({"c": "text", "b": {"name": " ", "id": " 42 ", "summary": "Short", "description": " ",
          "homepage": "https://x.example", "repo": "org/repo", "repository": "a/b",
          "more": ["https://x.example", "https://y.example"]},
          "a": [1, {"title": "T", "k1":1,"k2":2,"k3":3,"k4":4,"k5":5,"k6":6,"k7":7,"k8":8}]})",
      "data/app.manifest.json", "");
  EXPECT_EQ(
      rows(r),
      (List{"json_manifest|data/app.manifest.json::manifest", "json_entry|data/app.manifest.json#a-0",
            "json_entry|data/app.manifest.json#t", "json_entry|data/app.manifest.json#42",
            "markdown_link|data/app.manifest.json#42-ref", "markdown_link|data/app.manifest.json#42-ref#L1",
            "markdown_link|data/app.manifest.json#42-ref#L1_1"}));
  EXPECT_EQ(r.nodes[0].docstring, "JSON manifest (app.manifest.json). Top-level: object");
  EXPECT_EQ(r.nodes[1].signature, "1");
  EXPECT_EQ(r.nodes[2].signature, "{ k1, k2, k3, k4, k5, k6, k7, k8 }");
  EXPECT_EQ(r.nodes[3].docstring, "Short");
  EXPECT_EQ(r.nodes[4].name, "https://x.example");
  EXPECT_EQ(r.nodes[5].name, "https://y.example");
  EXPECT_EQ(r.nodes[6].name, "org/repo");
  EXPECT_EQ(r.relations.size(), 6u);
}

TEST(Manifest, UnreadableDocumentsGiveTheManifestAlone) {
  const ParseResult broken = parse_source("{\"a\": ", "x.catalog.json", "");
  ASSERT_EQ(broken.nodes.size(), 1u);
  EXPECT_NE(broken.nodes[0].docstring->find("line 1"), std::string::npos);
  EXPECT_TRUE(broken.relations.empty());

  const ParseResult bom = parse_source("\xEF\xBB\xBF[{\"name\": \"n\"}]", "samples.json", "");
  EXPECT_EQ(rows(bom), (List{"json_manifest|samples.json::manifest", "json_entry|samples.json#n"}));

  std::string many = "[";
  for (int i = 0; i < 600; ++i) many += (i ? ",{}" : "{}");
  EXPECT_EQ(parse_source(many + "]", "registry.json", "").nodes.size(), 501u);
  EXPECT_EQ(parse_source("\"s\"", "index.json", "").nodes[0].docstring,
            "JSON manifest (index.json). Top-level: string");
}

}  // namespace
}  // namespace zarn::parser
