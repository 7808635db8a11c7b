// The final selection: demotions by path, named files, room for code, graph expansion and file pivots.

#include <gtest/gtest.h>

#include "graph/query_engine/search/path_demotion.hpp"
#include "search_fixture.hpp"

namespace zarn::graph::query_engine::testing {
namespace {

TEST(PathDemotionTest, ExternalDiaryAndTranslationPaths) {
  EXPECT_TRUE(is_external_code_path("Vendor/lib/x.c"));
  EXPECT_TRUE(is_external_code_path("a/node_modules/x.js"));
  EXPECT_FALSE(is_external_code_path("src/vendor_tools/x.c"));
  for (const char* path :
       {"CHANGELOG.md", "docs/notes/2024-05-01.md", "blog/post.html", "release-notes.md", "src/history.rs",
        "docs/zh-cn/guide.md", "docs/guide-zh.md", "notes/todo", "FIX_STATUS.md"}) {
    EXPECT_TRUE(is_diary_path(path)) << path;
  }
  for (const char* path : {"src/blog_utils.rs", "src/notes.rs", "docs/guide.md", "notes.md"}) {
    EXPECT_FALSE(is_diary_path(path)) << path;
  }
  EXPECT_FALSE(is_diary_path("src/id/gen.go", false));
  EXPECT_TRUE(is_translation_path("docs/zh-cn/guide.md"));
  EXPECT_TRUE(is_translation_path("src/request-id.ts"));
  EXPECT_FALSE(is_translation_path("src/request.ts"));
}

TEST_F(SearchIndex, ExactMatchesInCodeKeepTheirScoreUnderALanguageCodeOnly) {
  db::Node gen = symbol("gen", "NewID", "src/id/gen.go", 1, 5, "function", "go");
  db::Node other = symbol("other", "MakeToken", "src/id/token.go", 1, 5, "function", "go");
  other.docstring = "uses NewID";
  db::Node guide =
      symbol("guide", "Using NewID", "docs/zh-cn/guide.md", 1, 5, "markdown_section", "markdown");
  guide.docstring = "NewID makes ids";
  add({gen, other, guide});

  const SearchResult result = run("NewID");
  ASSERT_EQ(result.hits.size(), 3u);
  EXPECT_EQ(result.hits[0].node.id, "gen");
  EXPECT_FLOAT_EQ(result.hits[0].score, (0.04f * 0.2f + 60.0f) + 0.0f);
  for (const char* id : {"other", "guide"}) {
    const ScoredNode* hit = find_hit(result, id);
    ASSERT_NE(hit, nullptr) << id;
    EXPECT_EQ(hit->score, 0.0f) << id;
    EXPECT_TRUE(hit->reason.ends_with(" - diary path")) << hit->reason;
  }
}

TEST_F(SearchIndex, ANamedFileWithoutSymbolsIsRaisedAboveEveryHit) {
  db::Node load = symbol("load", "load", "src/load.py", 1, 5);
  load.docstring = "load the config";
  add({load});
  cache_file("deploy/config.yaml", 0);

  const SearchResult result = run("why does config.yaml break load");
  ASSERT_EQ(result.hits.size(), 2u);
  const ScoredNode& file = result.hits[0];
  EXPECT_EQ(file.node.id, "file:deploy/config.yaml");
  EXPECT_EQ(file.node.type, "file");
  EXPECT_EQ(file.node.name, "config.yaml");
  EXPECT_EQ(file.node.language, "unknown");
  EXPECT_EQ(file.reason,
            "named in the question — named in the question (\"config.yaml\"), no symbols indexed in it");
  EXPECT_FLOAT_EQ(file.score, result.hits[1].score + 1.0f);
}

TEST_F(SearchIndex, RoomForCodeAmongTheFirstResults) {
  std::vector<db::Node> nodes = gizmo_documents(6, "part", "gizmo gizmo");
  for (int i = 0; i < 2; ++i) {
    db::Node code =
        symbol("c" + std::to_string(i), "run" + std::to_string(i), "src/c" + std::to_string(i) + ".py", 1, 2);
    code.docstring = "a long text that mentions the gizmo only once among many other words here";
    nodes.push_back(code);
  }
  add(nodes);

  const SearchResult wide = run("gizmo", 10);
  ASSERT_EQ(wide.hits.size(), 8u);
  EXPECT_EQ(wide.hits[6].node.language, "python");  // code ranks last on its own

  const SearchResult result = run("gizmo", 4);
  ASSERT_EQ(result.hits.size(), 4u);
  EXPECT_EQ(std::count_if(result.hits.begin(), result.hits.end(),
                          [](const ScoredNode& h) { return h.node.language == "python"; }),
            2);
  EXPECT_TRUE(std::is_sorted(result.hits.begin(), result.hits.end(),
                             [](const auto& a, const auto& b) { return a.score > b.score; }));
  EXPECT_EQ(result.hits[0].node.id, wide.hits[0].node.id);
}

TEST_F(SearchIndex, GraphExpansionInsertsEachNeighbourOnceAfterTheTopHit) {
  db::Node gamma = symbol("c", "gamma", "lib/c.py", 1, 9);
  gamma.raw_body = "def gamma(): pass";
  add({symbol("top", "TopThing", "src/top.py", 1, 5), symbol("a", "alpha", "app/a.py", 1, 9),
       symbol("b", "beta", "app/b.py", 1, 9), gamma, symbol("t", "check", "tests/test_top.py", 1, 9),
       symbol("z", "zeta", "lib/z.py", 1, 9)});
  link("a", "top", 3);
  link("a", "top", 7);
  link("b", "top", 2);
  link("t", "top", 1);
  link("top", "c", 4);
  link("z", "c", 1);

  const float top_score = run("TopThing").hits.at(0).score;
  for (const char* off : {"0", "11", "2.5", "x"}) {
    EnvOverride variable("ZARN_GRAPH_EXPAND", off);
    EXPECT_EQ(run("TopThing").hits.size(), 1u) << off;
  }
  EnvOverride variable("ZARN_GRAPH_EXPAND", "3");
  const SearchResult result = run("TopThing");
  ASSERT_EQ(result.hits.size(), 4u);
  // gamma has a dependent of its own; alpha (two edges) and beta keep the incoming order.
  const std::vector<std::pair<std::string, std::string>> expected = {{"top", ""},
                                                                     {"c", "calls of the top match"},
                                                                     {"a", "calls of the top match"},
                                                                     {"b", "calls of the top match"}};
  for (size_t i = 1; i < expected.size(); ++i) {
    EXPECT_EQ(result.hits[i].node.id, expected[i].first);
    EXPECT_EQ(result.hits[i].reason, expected[i].second);
    EXPECT_FLOAT_EQ(result.hits[i].score, top_score * 0.9f);
  }
  EXPECT_EQ(result.hits[1].node.raw_body, gamma.raw_body);  // neighbours come back whole
}

TEST_F(SearchIndex, FilePivotsAppendFilesWithoutSymbols) {
  cache_file("conf/settings.toml", 0);
  cache_file("tests/settings_test.toml", 0);
  EXPECT_TRUE(run("settings").hits.empty());
  EnvOverride variable("ZARN_FILE_PIVOTS", "2");
  const SearchResult result = run("settings");
  ASSERT_EQ(result.hits.size(), 1u);
  EXPECT_EQ(result.hits[0].node.id, "file:conf/settings.toml");
  EXPECT_EQ(result.hits[0].reason, "file matching the question, no symbols indexed in it");
  EXPECT_EQ(result.hits[0].score, 1.0f);
}

}  // namespace
}  // namespace zarn::graph::query_engine::testing
