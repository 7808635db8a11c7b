#include "base/json.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"

namespace zarn {
namespace {

TEST(Json, RejectsDuplicateKeysAndDeepNesting) {
  EXPECT_THROW(json::parse(R"({"a":1,"b":{"c":1,"c":2}})"), Error);
  EXPECT_NO_THROW(json::parse(R"({"a":{"c":1},"b":{"c":2}})"));
  EXPECT_NO_THROW(json::parse(R"({"a":1,"a":2})", {.reject_duplicate_keys = false}));

  std::string deep(json::kMaxDepth + 1, '[');
  deep += std::string(json::kMaxDepth + 1, ']');
  EXPECT_THROW(json::parse(deep), Error);
  EXPECT_NO_THROW(json::parse(deep.substr(1, deep.size() - 2)));
}

TEST(Json, WritesSortedKeysAndSurvivesBadUtf8) {
  Json v = {{"b", 1}, {"a", 2.5}, {"\xff", "x\xc3"}};
  EXPECT_EQ(json::compact(v), "{\"a\":2.5,\"b\":1,\"\xEF\xBF\xBD\":\"x\xEF\xBF\xBD\"}");
  EXPECT_EQ(json::pretty(Json{{"k", 1}}), "{\n  \"k\": 1\n}\n");
  EXPECT_TRUE(json::parse("3").is_number_integer());
  EXPECT_TRUE(json::parse("3.0").is_number_float());
}

TEST(Json, TextOrFallsBackForAnythingButAText) {
  const Json object = {{"name", "a"}, {"count", 3}};
  EXPECT_EQ(json::text_or(object, "name", "?"), "a");
  EXPECT_EQ(json::text_or(object, "count", "?"), "?");
  EXPECT_EQ(json::text_or(object, "missing", "?"), "?");
  EXPECT_EQ(json::text_or(Json::array({"name"}), "name", "?"), "?");
  EXPECT_EQ(json::text_or(Json(), "name"), "");
}

}  // namespace
}  // namespace zarn
