// Hostile questions, the headline pass and the same answer from two indexes of the same sources.

#include <gtest/gtest.h>

#include <random>

#include "base/json.hpp"
#include "graph/query_engine/task_text.hpp"
#include "parser/parse.hpp"
#include "search_fixture.hpp"

namespace zarn::graph::query_engine::testing {
namespace {

TEST_F(SearchIndex, HostileQuestionsGetAnAnswer) {
  db::Node node = symbol("n", "parse_file", "src/parse.py", 1, 9);
  node.docstring = "Parse a file NEAR the \"quoted\" text";
  add({node});
  cache_file("notes/empty.md", 0);
  const char* queries[] = {"\"",
                           "\"unterminated",
                           "*",
                           "NEAR(",
                           "NEAR(a b",
                           "a AND OR NOT",
                           "-",
                           "",
                           "   ",
                           "parse_file\"*",
                           "{col}:x ^y",
                           "'; DROP TABLE nodes; --",
                           "__",
                           "%_%",
                           "\xff\xfe broken utf-8",
                           "file:x.md empty.md src/parse.py::parse_file"};
  for (const char* query : queries) {
    EXPECT_NO_THROW(run(query)) << query;
    EXPECT_NO_THROW(run(query, 10, {"NEAR(", "\"", "*"})) << query;
  }
  EXPECT_TRUE(run("").hits.empty());
  EXPECT_EQ(run("parse_file\"*").hits.at(0).node.id, "n");
}

TEST_F(SearchIndex, AMegabyteOfTextGetsAnAnswer) {
  add({symbol("n", "parse_file", "src/parse.py", 1, 9),
       symbol("m", "ParseFile", "src/p.go", 1, 9, "function", "go")});
  std::mt19937 random(7);
  const std::string words[] = {"parse_file",
                               "Foo.barBaz",
                               "src/parse.py",
                               "NEAR(",
                               "\"",
                               "*",
                               "the",
                               "x->y",
                               "Class#method",
                               "q1:",
                               "a.b.c",
                               "CamelCase",
                               "with_under_score",
                               "config.yaml"};
  std::string text;
  while (text.size() < 1'000'000) {
    text += words[random() % std::size(words)];
    text += random() % 13 == 0 ? "\n" : " ";
    text += std::to_string(random() % 100000);
    text += ' ';
  }
  SearchResult result;
  ASSERT_NO_THROW(result = run(text));
  EXPECT_FALSE(result.hits.empty());
  EnvOverride whole("ZARN_HEADLINE", "0");  // the first line may make a headline: search all of it too
  ASSERT_NO_THROW(result = run(text));
  EXPECT_FALSE(result.hits.empty());
}

TEST_F(SearchIndex, AnIssueIsSearchedByItsHeadline) {
  add({symbol("n", "parse_args", "cli/args.py", 1, 9), symbol("o", "render", "ui/render.py", 1, 9)});
  const std::string issue =
      "Crash in parse_args when no input is given\n\n## Steps to reproduce\nrender the page, then render "
      "again\n";
  ASSERT_TRUE(extract_headline(issue));
  const SearchResult result = run(issue);
  EXPECT_EQ(result.hits, run(*extract_headline(issue)).hits);
  EXPECT_EQ(result.hits.at(0).node.id, "n");

  EnvOverride off("ZARN_HEADLINE", "0");
  EXPECT_NE(run(issue).hits, result.hits);
}

// The search's answer with the node ids (random at every index) left out.
std::string answer_without_ids(const SearchResult& result) {
  Json hits = Json::array();
  for (const ScoredNode& hit : result.hits) {
    Json value = to_json(hit);
    value["node"].erase("id");
    hits.push_back(std::move(value));
  }
  Json ambiguities = Json::array();
  for (const Ambiguity& a : result.ambiguities) ambiguities.push_back({a.name, a.total, a.shown, a.samples});
  return json::compact(Json{{"hits", hits}, {"ambiguities", ambiguities}});
}

std::string index_and_search(const std::vector<std::pair<std::string, std::string>>& sources,
                             const std::vector<std::string>& queries) {
  zarn::testing::TempDir dir;
  auto index = std::make_shared<db::GraphDb>(db::GraphDb::open(dir.path() / "index.db"));
  for (const auto& [path, source] : sources) {
    parser::ParseResult parsed = parser::parse_source(source, path, dir.path());
    index->connection()
        ->prepare(
            "INSERT INTO file_cache (file_path, blake3_hash, last_indexed_at, node_count) VALUES (?, 'h', 1, "
            "?)")
        .bind_all(path, static_cast<int64_t>(parsed.nodes.size()))
        .run();
    db::insert_nodes(*index, parsed.nodes);
    std::vector<db::Edge> edges;
    for (const parser::RelationRecord& r : parsed.relations) {
      edges.push_back(db::Edge{.source_id = r.source_id,
                               .target_id = r.target_id,
                               .type = r.type,
                               .call_site_line = r.call_site_line});
    }
    db::insert_edges(*index, edges);
  }
  const QueryEngine engine{.db = index};
  std::string answers;
  for (const std::string& query : queries)
    answers += answer_without_ids(search(engine, query, {"helper"}, 10)) + "\n";
  return answers;
}

TEST(SearchDeterminismTest, IndexingTwiceGivesTheSameBytes) {
  const std::vector<std::pair<std::string, std::string>> sources = {
      {"lib.py",
       "def helper(x):\n    \"\"\"Help with the task.\"\"\"\n    return x\n\nclass Box:\n    def "
       "helper(self):\n        return 1\n"},
      {"app.py",
       "from lib import helper\n\ndef first():\n    return helper(1)\n\ndef main():\n    first()\n    return "
       "helper(2)\n"},
      {"other/lib.py", "def helper():\n    pass\n"},
      {"README.md", "# Helper\nThe helper helps.\n\n## Main\nRun main to help.\n"}};
  const std::vector<std::string> queries = {"helper", "how does main use helper", "lib.py app.py",
                                            "Box.helper", "help the task"};
  const std::string once = index_and_search(sources, queries);
  EXPECT_EQ(once, index_and_search(sources, queries));
  EXPECT_NE(once.find("helper"), std::string::npos);
}

}  // namespace
}  // namespace zarn::graph::query_engine::testing
