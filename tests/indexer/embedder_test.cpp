// Term documents of symbols and the TF-IDF model over them.
#include "indexer/embedder.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zarn::indexer::embedder {
namespace {

using Words = std::vector<std::string>;

SymbolRow named(std::string id, std::string name) {
  return {.id = std::move(id), .name = std::move(name)};
}

SymbolRow with_body(std::string body) {
  return {.id = "n", .name = "", .raw_body = std::move(body)};
}

TEST(TermDocument, NameCountsThreeTimesAndKeepsKeywords) {
  EXPECT_EQ(document_terms(named("n", "parseConfig")),
            (Words{"parse", "config", "parse", "config", "parse", "config"}));
  EXPECT_EQ(document_terms(named("n", "publicStatic")),
            (Words{"public", "static", "public", "static", "public", "static"}));
}

TEST(TermDocument, SignatureDocstringAndPathLoseKeywords) {
  SymbolRow row{.id = "n",
                .name = "",
                .signature = "public static int count()",
                .docstring = "Returns the value",
                .file_path = "src/Counter.java"};
  EXPECT_EQ(document_terms(row), (Words{"count", "returns", "the", "src", "counter", "java"}));
}

TEST(TermDocument, BodyKeepsThreeOfEveryFourWords) {
  EXPECT_EQ(document_terms(with_body("w1 w2 w3 w4 w5 w6 w7 w8")),
            (Words{"w2", "w3", "w4", "w6", "w7", "w8"}));
}

TEST(TermDocument, CalledIdentifiersCountTwiceUnlessStopWords) {
  // Body words load, user, id, if: the first goes. loadUser( is a call; if ( and id( are too short.
  EXPECT_EQ(document_terms(with_body("loadUser(id) if (x)")),
            (Words{"user", "id", "if", "loaduser", "loaduser"}));
  // "which" is a stop word: not as a call, though still as a body word.
  EXPECT_EQ(document_terms(with_body("run which(x)")), (Words{"which"}));
  // Called identifiers are lower-cased with the full Unicode mapping.
  EXPECT_EQ(document_terms(with_body("go xÜber (1)")), (Words{"über", "xüber", "xüber"}));
}

TEST(TermDocument, BodyPrefixStopsBeforeACharacterAcrossTheLimit) {
  // The fourth word ends at byte 1997; a three-byte letter stands at bytes 1998 to 2000.
  const std::string run(kBodyPrefixBytes - 11, 'x');
  const Words terms = document_terms(with_body("aa bb cc " + run + "中yy"));
  EXPECT_EQ(terms, (Words{"bb", "cc", run}));
}

TEST(TfidfModel, WeighsTermsByTheirDocumentFrequency) {
  // N = 4; df: parse 1, config 2, load 2, count 1; "d" has no words and still counts as a document.
  std::vector<SymbolRow> rows = {named("a", "parseConfig"),
                                 named("b", "loadConfig"),
                                 {.id = "c", .name = "load", .signature = "public int count()"},
                                 named("d", "")};
  const TfidfModel model = build_tfidf(rows);
  EXPECT_EQ(model.corpus.doc_count, 4u);
  EXPECT_EQ(model.corpus.df, (std::unordered_map<std::string, uint64_t>{
                                 {"parse", 1}, {"config", 2}, {"load", 2}, {"count", 1}}));
  ASSERT_EQ(model.vectors.size(), 4u);

  // "a": parse and config, each half the words, idf ln 4 + 1 and ln 2 + 1.
  const double rare = std::log(4.0) + 1, common = std::log(2.0) + 1;
  const utils::TermMap& a = model.vectors.at("a");
  ASSERT_EQ(a.size(), 2u);
  EXPECT_NEAR(a.at("parse"), rare / std::hypot(rare, common), 1e-6);
  EXPECT_NEAR(a.at("config"), common / std::hypot(rare, common), 1e-6);
  // "c": load three times of four words, count once.
  const utils::TermMap& c = model.vectors.at("c");
  EXPECT_NEAR(c.at("load"), 3 * common / std::hypot(3 * common, rare), 1e-6);
  EXPECT_NEAR(c.at("count"), rare / std::hypot(3 * common, rare), 1e-6);
  EXPECT_TRUE(model.vectors.at("d").empty());
}

TEST(TfidfModel, ALaterRowReplacesAnEarlierOneOfItsIdAndLargeInputsMatchSmallOnes) {
  const TfidfModel replaced = build_tfidf({named("x", "first"), named("x", "second")});
  EXPECT_EQ(replaced.corpus.doc_count, 2u);
  EXPECT_EQ(replaced.vectors.at("x"), (utils::TermMap{{"second", 1.0f}}));

  // Enough rows for the work to be spread over threads: every vector as computed alone.
  std::vector<SymbolRow> rows;
  for (size_t i = 0; i < 3000; ++i) {
    rows.push_back(
        {.id = std::to_string(i), .name = "name" + std::to_string(i % 7), .raw_body = "call(x) word other"});
  }
  const TfidfModel model = build_tfidf(rows);
  ASSERT_EQ(model.vectors.size(), rows.size());
  for (size_t i : {0u, 1234u, 2999u}) {
    EXPECT_EQ(model.vectors.at(std::to_string(i)),
              utils::tfidf_vector(model.corpus, document_terms(rows[i])));
  }
}

}  // namespace
}  // namespace zarn::indexer::embedder
