#include <fmt/core.h>
#include <gtest/gtest.h>

#include <map>
#include <span>

#include "db/graph_db/fts_query.hpp"
#include "fixture.hpp"

namespace zarn::db::testing {
namespace {

constexpr std::string_view kWeights = "10.0, 5.0, 1.0, 2.0, 0.5";

// Each matching row's score, by rowid.
std::map<int64_t, double> builtin_scores(const GraphDb& db, const std::string& match) {
  std::map<int64_t, double> scores;
  auto statement = db.connection()->prepare_once(
      fmt::format("SELECT rowid, bm25(nodes_fts, {}) FROM nodes_fts WHERE nodes_fts MATCH ?", kWeights));
  statement.bind(1, match);
  while (statement.step()) scores.emplace(statement.integer(0), statement.real(1));
  return scores;
}

std::map<int64_t, double> repeat_scores(const GraphDb& db, const FtsMatch& match) {
  std::map<int64_t, double> scores;
  auto statement = db.connection()->prepare_once(fmt::format(
      "SELECT rowid, repeat_bm25(nodes_fts, ?2, {}) FROM nodes_fts WHERE nodes_fts MATCH ?1", kWeights));
  statement.bind(1, match.text).bind(2, std::as_bytes(std::span(match.phrase_order)));
  while (statement.step()) scores.emplace(statement.integer(0), statement.real(1));
  return scores;
}

class RepeatBm25 : public IndexTest {
protected:
  void SetUp() override {
    Node config = make_node("c", "parse_config", "src/config.rs", 4);
    config.docstring = "Parses the configuration; parsing stops at the first error.";
    Node parser = make_node("p", "ConfigParser", "src/parser.rs");
    parser.signature = "fn parse(errors: Vec<Error>)";
    add_nodes(db, {config, parser, make_node("l", "load", "src/load.rs"),
                   make_node("e", "report_errors", "src/errors.rs")});
  }
};

TEST_F(RepeatBm25, WritesEachTermOnceAndRemembersTheRepeats) {
  const FtsMatch plain = fts_and_match("parse config parse", false);
  EXPECT_EQ(plain.text, "parse* AND config*");
  EXPECT_EQ(plain.phrase_order, (std::vector<int32_t>{0, 1, 0}));
  const FtsMatch stemmed = fts_and_match("parsing config parsing", true);
  EXPECT_EQ(stemmed.text, "(parsing* OR pars*) AND config*");
  EXPECT_EQ(stemmed.phrase_order, (std::vector<int32_t>{0, 1, 2, 0, 1}));
  EXPECT_EQ(fts_or_match_stemmed("the of", true).text, "*");
}

// The shorter text must rank every row exactly as bm25 ranks the text with its repeats, or the search's
// scores would move.
TEST_F(RepeatBm25, ScoresEqualBuiltinBm25OfTheTextWithRepeats) {
  struct Case {
    std::string_view question;
    bool stemming;
    bool any_word;
    std::string with_repeats;  // the match text with each repeat written out
  };
  const std::string parsing = "(parsing* OR pars*)", errors = "(errors* OR error*)";
  const Case cases[] = {
      {"parse config parse parse", false, false, "parse* AND config* AND parse* AND parse*"},
      {"parse config parse parse", false, true, "parse* OR config* OR parse* OR parse*"},
      {"parsing errors parsing config errors", true, false,
       parsing + " AND " + errors + " AND " + parsing + " AND config* AND " + errors},
      {"parsing errors parsing config errors", true, true,
       parsing + " OR " + errors + " OR " + parsing + " OR config* OR " + errors},
      {"load", false, false, "load*"},
      {"load", false, true, "load*"},
      {"config error error parser error", false, false,
       "config* AND error* AND error* AND parser* AND error*"},
      {"config error error parser error", false, true, "config* OR error* OR error* OR parser* OR error*"},
  };
  for (const Case& c : cases) {
    const FtsMatch once =
        c.any_word ? fts_or_match_stemmed(c.question, c.stemming) : fts_and_match(c.question, c.stemming);
    const auto expected = builtin_scores(db, c.with_repeats);
    EXPECT_EQ(repeat_scores(db, once), expected) << c.with_repeats;
    if (c.any_word) {
      EXPECT_FALSE(expected.empty()) << c.with_repeats;
    }
  }
  const FtsMatch unordered{.text = "config* OR load*", .phrase_order = {}};
  EXPECT_EQ(repeat_scores(db, unordered), builtin_scores(db, unordered.text));
}

TEST_F(RepeatBm25, RejectsAnOrderNamingAMissingPhrase) {
  const FtsMatch wrong{.text = "config*", .phrase_order = {0, 1}};
  EXPECT_THROW(repeat_scores(db, wrong), Error);
}

}  // namespace
}  // namespace zarn::db::testing
