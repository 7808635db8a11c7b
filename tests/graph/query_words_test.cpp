#include "graph/query_engine/search/query_words.hpp"

#include <gtest/gtest.h>

#include "graph/query_engine/search/query_analysis.hpp"
#include "graph/query_engine/search/rank_weights.hpp"
#include "support/env_override.hpp"

namespace zarn::graph::query_engine {
namespace {

using List = std::vector<std::string>;
using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(QueryWordsTest, IdentifierTest) {
  for (const char* word : {"max_retries", "getUser", "UserService", "iOS", "_", "Überprüfung_x"}) {
    EXPECT_TRUE(is_identifier_like(word)) << word;
  }
  for (const char* word : {"Hello", "SQL", "user", "x", "", "ÄÖ"})
    EXPECT_FALSE(is_identifier_like(word)) << word;
}

TEST(QueryWordsTest, QualifiedPartsAndSubwords) {
  EXPECT_EQ(qualified_name_parts("Foo::bar"), (List{"Foo", "bar"}));
  EXPECT_EQ(qualified_name_parts("ptr->next"), (List{"ptr", "next"}));
  EXPECT_EQ(qualified_name_parts("a.b.c"), (List{"a", "b", "c"}));
  EXPECT_EQ(qualified_name_parts("::"), List{});
  EXPECT_EQ(qualified_name_parts("(x).y!"), (List{"x", "y"}));

  const std::pair<const char*, List> cases[] = {
      {"getXMLReader", {"get", "xml", "reader"}},
      {"XMLParser", {"xml", "parser"}},
      {"parseJSON2XML", {"parse", "json2", "xml"}},
      {"utf8Decode", {"utf8", "decode"}},
      {"snake_case_name", {"snake", "case", "name"}},
      {"", {}},
      {"-- ..", {}},
      {"ÜberPrüfung", {"über", "prüfung"}},
  };
  for (const auto& [text, words] : cases) EXPECT_EQ(identifier_subwords(text), words) << text;
}

TEST(QueryWordsTest, NamedPaths) {
  EXPECT_EQ(
      query_terms_with_kind("see src/db/graph_db.rs. and (.\\src\\main.rs), graph_db.rs docs/notes.zzz"),
      (List{"src/db/graph_db.rs", "src/main.rs"}));
  EXPECT_EQ(query_terms_with_kind("`./a/b.py` `./a/b.py`"), (List{"a/b.py", "a/b.py"}));
}

TEST(QueryWordsTest, Tokens) {
  EXPECT_EQ(query_tokens_iter("call (max_retries) on HTTPServer, not Http or ab_"),
            (List{"max_retries", "httpserver"}));
  EXPECT_EQ(non_stop_tokens_iter("the parse-file and read_map go"), (List{"parse", "file", "read", "map"}));
  EXPECT_EQ(lower_non_stop_tokens("Parse THE file_name x.yz Parse"), (List{"parse", "file_name", "parse"}));
}

TEST(QueryAnalysisTest, IdentifierTermsAndPairs) {
  QueryAnalysis a =
      analyze_query("Why does UserService.findById fail? max_retries max_retries getuserbyid", {});
  EXPECT_EQ(a.identifier_terms, (List{"UserService", "findById", "max_retries"}));
  EXPECT_EQ(a.qualified_pairs, (Pairs{{"UserService", "findById"}}));

  a = analyze_query("AuthService.initialization Foo.barBaz.qux_x", {});
  EXPECT_EQ(a.identifier_terms, (List{"AuthService", "initialization", "barBaz", "qux_x"}));
  EXPECT_EQ(a.qualified_pairs,
            (Pairs{{"AuthService", "initialization"}, {"Foo", "barBaz"}, {"barBaz", "qux_x"}}));

  EXPECT_TRUE(analyze_query("the database connection", {}).identifier_terms.empty());
  EXPECT_EQ(analyze_query("parseConfig of the getUser", {}).query_words, (List{"parse", "config", "user"}));
}

TEST(QueryAnalysisTest, LongQueriesAndDocumentTokens) {
  std::string words;
  for (int i = 0; i < 25; ++i) words += "w" + std::to_string(i) + " ";
  EXPECT_FALSE(analyze_query(words, {}).long_query);
  EXPECT_TRUE(analyze_query(words + "last", {}).long_query);
  EXPECT_EQ(analyze_query("fix login", {"auth", "token"}).document_tokens,
            (List{"fix", "login", "auth", "token"}));
}

TEST(RankWeightsTest, OnlyFiniteNonNegativeNumbersCount) {
  const std::pair<const char*, float> cases[] = {
      {"0", 0.0f},   {"0.75", 0.75f}, {"+1.5", 1.5f}, {"-0", 0.0f}, {"-1", 0.2f}, {"inf", 0.2f},
      {"NaN", 0.2f}, {"nan", 0.2f},   {"1e50", 0.2f}, {"x", 0.2f},  {"", 0.2f},   {" 1", 0.2f}};
  for (const auto& [text, weight] : cases) {
    zarn::testing::EnvOverride variable("ZARN_TEST_WEIGHT", text);
    EXPECT_EQ(env_weight("ZARN_TEST_WEIGHT", 0.2f), weight) << text;
  }
  const std::pair<const char*, std::optional<unsigned>> counts[] = {{"3", 3u},
                                                                    {"+10", 10u},
                                                                    {"1", 1u},
                                                                    {"0", std::nullopt},
                                                                    {"11", std::nullopt},
                                                                    {"2.5", std::nullopt},
                                                                    {"-1", std::nullopt},
                                                                    {"", std::nullopt}};
  for (const auto& [text, count] : counts) {
    zarn::testing::EnvOverride variable("ZARN_TEST_COUNT", text);
    EXPECT_EQ(env_count("ZARN_TEST_COUNT", 1, 10), count) << text;
  }
}

}  // namespace
}  // namespace zarn::graph::query_engine
