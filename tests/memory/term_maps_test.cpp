// Term maps of texts: their weights, their stored form and how leniently they read back.
#include "memory/term_maps.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "utils/top_terms.hpp"

namespace zarn::memory {
namespace {

TEST(TermMaps, WeighWordCountsToUnitLength) {
  const utils::TermMap map = term_frequencies({"parse", "token", "parse"});
  ASSERT_EQ(map.size(), 2u);
  EXPECT_FLOAT_EQ(map.at("parse"), 2.0f / std::sqrt(5.0f));
  EXPECT_FLOAT_EQ(map.at("token"), 1.0f / std::sqrt(5.0f));
  EXPECT_EQ(text_embedding("parse token, parse!"), R"({"parse":0.8944272,"token":0.4472136})");

  EXPECT_TRUE(term_frequencies({}).empty());
  EXPECT_EQ(text_embedding("a 1 22 - _"), "{}");  // no word of two letters or digits
}

TEST(TermMaps, StoreTheFiftyHeaviestUnscaled) {
  std::string text;
  for (int i = 0; i < 60; ++i) text += "w" + std::to_string(i) + " ";
  const utils::TermMap stored = term_map_from_json(text_embedding(text));
  ASSERT_EQ(stored.size(), utils::kStoredTermCount);
  for (const auto& [term, weight] : stored) EXPECT_FLOAT_EQ(weight, 1.0f / std::sqrt(60.0f)) << term;
}

TEST(TermMaps, ReadBackWholeOrNotAtAll) {
  const utils::TermMap map = term_frequencies({"alpha", "beta", "beta"});
  EXPECT_EQ(term_map_from_json(utils::top_terms(map)), map);
  EXPECT_EQ(term_map_from_json(R"({"x":1})"), (utils::TermMap{{"x", 1.0f}}));
  for (const char* unreadable :
       {"", "{}", "not json", "[1,2]", R"({"x":"1"})", R"({"x":null,"y":0.5})", R"({"x":1,"x":2})"}) {
    EXPECT_TRUE(term_map_from_json(unreadable).empty()) << unreadable;
  }
  EXPECT_EQ(utils::cosine_similarity(term_map_from_json("not json"), map), 0.0f);
  EXPECT_FLOAT_EQ(utils::cosine_similarity(map, term_frequencies({"beta", "alpha", "beta"})), 1.0f);
}

}  // namespace
}  // namespace zarn::memory
