#include "utils/tfidf.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace zarn::utils {
namespace {

using Words = std::vector<std::string>;

TEST(TfidfCorpus, CountsDocumentsAndDistinctTerms) {
  TfidfCorpus corpus;
  add_document_terms(corpus, {"a", "a", "b"});
  add_document_terms(corpus, {"b"});
  add_document_terms(corpus, {});
  EXPECT_EQ(corpus.doc_count, 3u);
  EXPECT_EQ(corpus.df, (std::unordered_map<std::string, uint64_t>{{"a", 1}, {"b", 2}}));
}

TEST(TfidfVector, WeighsScalesAndDropsTinyWeights) {
  TfidfCorpus empty;
  EXPECT_TRUE(tfidf_vector(empty, {"x"}).empty());

  TfidfCorpus one;
  add_document_terms(one, {"x"});
  EXPECT_TRUE(tfidf_vector(one, {}).empty());
  EXPECT_EQ(tfidf_vector(one, {"x"}), (TermMap{{"x", 1.0f}}));

  // N = 4: "common" is in every document (idf 1), "rare" in one (idf ln 4 + 1), "new" in none (the same).
  TfidfCorpus corpus;
  for (const Words& doc : {Words{"common", "rare"}, Words{"common"}, Words{"common"}, Words{"common"}}) {
    add_document_terms(corpus, doc);
  }
  TermMap v = tfidf_vector(corpus, {"common", "rare", "rare", "new"});
  const float idf = std::log(4.0f) + 1.0f;
  const float c = 0.25f, r = 0.5f * idf, n = 0.25f * idf;
  const float norm = std::sqrt(c * c + r * r + n * n);
  ASSERT_EQ(v.size(), 3u);
  EXPECT_FLOAT_EQ(v["common"], c / norm);
  EXPECT_FLOAT_EQ(v["rare"], r / norm);
  EXPECT_FLOAT_EQ(v["new"], v["rare"] / 2.0f);

  // In a list of 2,000 words a term found in every document weighs 2 / 2000 = 0.001 and is dropped; one
  // occurrence of an unknown term weighs 0.0005 × (ln 4 + 1) and is kept.
  Words long_list(1997, "rare");
  for (const char* extra : {"common", "common", "new"}) long_list.push_back(extra);
  TermMap weights = tfidf_vector(corpus, long_list);
  EXPECT_EQ(weights.count("common"), 0u);
  EXPECT_EQ(weights.count("new"), 1u);
}

TEST(CosineSimilarity, IsTheClampedDotProductOverTheSmallerVector) {
  TermMap self{{"a", 0.6f}, {"b", 0.8f}};
  EXPECT_NEAR(cosine_similarity(self, self), 1.0f, 1e-6f);
  EXPECT_LE(cosine_similarity(self, self), 1.0f);
  EXPECT_EQ(cosine_similarity(self, {{"c", 1.0f}}), 0.0f);
  EXPECT_EQ(cosine_similarity({}, self), 0.0f);
  EXPECT_FLOAT_EQ(cosine_similarity({{"b", 1.0f}}, self), 0.8f);
  EXPECT_EQ(cosine_similarity({{"a", -1.0f}}, self), 0.0f);
  EXPECT_EQ(cosine_similarity({{"a", 3.0f}}, self), 1.0f);
}

}  // namespace
}  // namespace zarn::utils
