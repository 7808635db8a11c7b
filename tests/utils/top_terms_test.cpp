#include "utils/top_terms.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <limits>
#include <string>

namespace zarn::utils {
namespace {

TEST(TopTerms, HeaviestFirstEqualWeightsByTermShortestFloats) {
  EXPECT_EQ(top_terms({}), "{}");
  EXPECT_EQ(top_terms({{"b", 0.5f}, {"a", 0.5f}, {"c", 0.75f}}), R"({"c":0.75,"a":0.5,"b":0.5})");
  // The shortest text that reads back as the same float, never the double's digits.
  EXPECT_EQ(top_terms({{"x", 0.1f}, {"y", 1e-5f}, {"z", 1.0f}}), R"({"z":1,"x":0.1,"y":1e-05})");
}

TEST(TopTerms, EscapesTermsAndWritesNonFiniteWeightsAsNull) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  EXPECT_EQ(top_terms({{"q\"t", 0.25f}, {"nan", nan}, {"inf", inf}}),
            R"({"inf":null,"q\"t":0.25,"nan":null})");
}

TEST(TopTerms, KeepsTheFiftyHeaviest) {
  TermMap map;
  for (int i = 0; i < 60; ++i) map.emplace("t" + std::to_string(100 + i), static_cast<float>(i + 1));
  const std::string stored = top_terms(map);
  EXPECT_EQ(std::count(stored.begin(), stored.end(), ':'), 50);
  EXPECT_TRUE(stored.starts_with(R"({"t159":60,)")) << stored;
  EXPECT_NE(stored.find("\"t110\""), std::string::npos);
  EXPECT_EQ(stored.find("\"t109\""), std::string::npos);
}

}  // namespace
}  // namespace zarn::utils
