#include "main/json_deep_merge.hpp"

#include <gtest/gtest.h>

#include "base/json.hpp"

namespace zarn::main {
namespace {

TEST(JsonDeepMerge, ObjectsMergeKeyByKeyAndEverythingElseIsReplaced) {
  struct Case {
    const char* base;
    const char* overlay;
    const char* merged;
  };
  const Case cases[] = {
      {R"({"a":{"keep":1,"x":{"deep":true,"old":2}},"b":3})", R"({"a":{"x":{"old":5,"new":6}},"c":4})",
       R"({"a":{"keep":1,"x":{"deep":true,"new":6,"old":5}},"b":3,"c":4})"},
      {R"({"list":[1,2,3]})", R"({"list":[9]})", R"({"list":[9]})"},
      {R"({"a":[1]})", R"({"a":{"k":1}})", R"({"a":{"k":1}})"},
      {R"({"a":{"k":1}})", R"({"a":"text"})", R"({"a":"text"})"},
      {R"([1,2])", R"({"a":1})", R"({"a":1})"},
      {R"({"a":1})", R"(null)", R"(null)"},
      {R"({})", R"({})", R"({})"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(json_deep_merge(json::parse(c.base), json::parse(c.overlay)), json::parse(c.merged))
        << c.base << " + " << c.overlay;
  }
}

}  // namespace
}  // namespace zarn::main
