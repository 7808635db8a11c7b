// The pure text rules of the index: the word tokenizer, search texts and the match-text builders.

#include <gtest/gtest.h>

#include <cstdlib>

#include "db/graph_db/fts_query.hpp"
#include "db/graph_db/search_text.hpp"
#include "db/graph_db/tokenizer.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

using Words = std::vector<std::string>;

TEST(Tokenize, SplitsRunsAndCapitalsKeepsAcronymsAndDropsShortAndNumericWords) {
  const std::pair<std::string, Words> cases[] = {
      {"", {}},
      {"XML", {"xml"}},
      {"getHTTPClient", {"get", "http", "client"}},
      {"HTTPServer IOError base64Encode userIDs",
       {"http", "server", "io", "error", "base64", "encode", "user", "ds"}},
      {"a b", {}},
      {"loadXMLNode2", {"load", "xml", "node2"}},
      {"X", {}},
      {"get_user_by_id", {"get", "user", "by", "id"}},
      {"k8s 1234 ab12", {"k8s", "ab12"}},
      {"ÜberSchall", {"über", "schall"}},
      {"parse parse", {"parse", "parse"}},
      {"日本語テキスト", {"日本語テキスト"}},
  };
  for (const auto& [input, expected] : cases) EXPECT_EQ(tokenize(input), expected) << input;
}

TEST(ComputeSearchText, JoinsTheWordsOfNameSignatureAndDocstring) {
  EXPECT_EQ(compute_search_text("parseFile", "fn parseFile(path: &str)", std::nullopt),
            "parse file fn parse file path str");
  EXPECT_EQ(compute_search_text("x", "1", "a 2"), "");
  EXPECT_EQ(compute_search_text("run", std::string(), "Runs it"), "run runs it");
}

TEST(SplitQueryWords, KeepsUnderscoresAndLowerCases) {
  EXPECT_EQ(split_query_words("How does parse_file work?"), (Words{"how", "does", "parse_file", "work"}));
  EXPECT_EQ(split_query_words("  ÄBC-def.x  "), (Words{"äbc", "def", "x"}));
  EXPECT_EQ(split_query_words("?!"), Words{});
}

TEST(StemTerm, AppliesTheFirstMatchingSuffixRule) {
  const std::pair<std::string, std::string> cases[] = {
      {"string", "string*"},
      {"copies", "copies*"},
      {"classes", "(classes* OR class*)"},
      {"status", "(status* OR statu*)"},
      {"tested", "(tested* OR test*)"},
      {"class", "class*"},
      {"naïves", "naïves*"},
      {"queries", "(queries* OR query*)"},
      {"handler", "handler*"},
  };
  for (const auto& [word, expected] : cases) EXPECT_EQ(stem_term(word, true), expected) << word;
  EXPECT_EQ(stem_term("classes", false), "classes*");
}

TEST(BuildFtsQueries, JoinWordsAsPrefixes) {
  EXPECT_EQ(build_fts_or_query("tokenizer"), "tokenizer*");
  EXPECT_EQ(build_fts_or_query("parse parse"), "parse* AND parse*");
  EXPECT_EQ(build_fts_or_query("How does parse_file work?"), "parse_file* AND work*");
  EXPECT_EQ(build_fts_or_query("what is the"), "what* OR is* OR the*");
  EXPECT_EQ(fts_or_match_stemmed("what is the", true).text, "*");
  EXPECT_EQ(fts_and_match("what is the", true).text, "what* OR is* OR the*");
  EXPECT_EQ(build_fts_or_query(""), "*");
  EXPECT_EQ(build_fts_or_query(" ... "), "*");
  EXPECT_EQ(fts_and_match("parsing queries", true).text, "(parsing* OR pars*) AND (queries* OR query*)");
  EXPECT_EQ(fts_and_match("parsing queries", false).text, "parsing* AND queries*");
  EXPECT_EQ(fts_or_match_stemmed("handler errors", true).text, "handler* OR (errors* OR error*)");
  std::string long_query;
  for (int i = 0; i < 26; ++i) long_query += "errors ";
  EXPECT_EQ(fts_and_match(long_query + "parsing", true).text, "errors* AND parsing*");
}

TEST_F(IndexTest, StemmingFollowsTheEnvironmentBeforeTheHandle) {
  const std::pair<const char*, bool> cases[] = {{"OFF", false}, {"False", false}, {"0", false},
                                                {"no", true},   {"1", true},      {"", true}};
  db.set_query_stemming(false);
  for (const auto& [value, expected] : cases) {
    setenv("ZARN_QUERY_STEMMING", value, 1);
    db.set_query_stemming(!expected);
    EXPECT_EQ(stemming_enabled(db), expected) << value;
  }
  unsetenv("ZARN_QUERY_STEMMING");
  EXPECT_FALSE(stemming_enabled(db));
  db.set_query_stemming(true);
  EXPECT_TRUE(stemming_enabled(db));
}

}  // namespace
}  // namespace zarn::db::testing
