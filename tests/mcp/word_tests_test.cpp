#include "mcp/pipeline/word_tests.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zarn::mcp::pipeline {
namespace {

TEST(WordTests, PlainLowercaseWords) {
  struct Case {
    std::string_view text;
    bool plain;
  };
  constexpr Case kCases[] = {
      {"authentication", true}, {"widgets2024", true},   {"überprüfung", true},
      {"getUser", false},       {"user_name", false},    {"handler", false},
      {"self-hosted", false},   {"straßenÄrger", false}, {"", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(is_plain_lowercase_word(c.text), c.plain) << c.text;
}

TEST(WordTests, QueryTermsSplitAtNonAlphanumericsAndKeepThreeBytes) {
  EXPECT_EQ(query_terms("fix the db_pool: it leaks (a lot) in über-mode"),
            (std::vector<std::string>{"fix", "the", "pool", "leaks", "lot", "über", "mode"}));
  EXPECT_EQ(query_terms("éé x"), (std::vector<std::string>{"éé"}));  // four bytes, two characters
  EXPECT_TRUE(query_terms("").empty());
}

TEST(WordTests, PivotFloor) {
  using Hits = std::vector<std::pair<float, std::string>>;
  const std::string plain = R"(exact symbol match "authentication")";
  const float nan = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FLOAT_EQ(pivot_floor({}), 1.5f);
  // The plain-word exact match does not count while another hit scores.
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{9.0f, plain}, {3.0f, "fts"}}), 1.5f);
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{9.0f, plain}, {5.0f, "fts"}}), 2.0f);
  // An identifier match counts.
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{9.0f, R"(exact symbol match "getUser")"}, {5.0f, "fts"}}), 3.6f);
  // Only plain-word matches: the best of all.
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{10.0f, plain}, {4.0f, plain}}), 4.0f);
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{0.0f, "a"}, {-3.0f, "b"}}), 1.5f);
  EXPECT_FLOAT_EQ(pivot_floor(Hits{{nan, "a"}, {10.0f, "b"}}), 4.0f);
}

}  // namespace
}  // namespace zarn::mcp::pipeline
