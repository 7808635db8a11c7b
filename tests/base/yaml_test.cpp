#include "base/yaml.hpp"

#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json.hpp"

namespace zarn::yaml {
namespace {

TEST(Yaml, ReadsTheCoreSchemaIntoJson) {
  const Json doc = parse(R"(
openapi: 3.0.0
paths:
  /users/{id}:
    get: {summary: "one user"}
    parameters:
      - name: id
        required: true
count: 12
negative: -3
ratio: 0.5
hex: 0x1F
nothing: ~
empty:
quoted: "12"
tagged: !!str true
block: |
  two
  lines
)");
  EXPECT_EQ(doc["openapi"], "3.0.0");
  EXPECT_EQ(doc["paths"]["/users/{id}"]["get"]["summary"], "one user");
  EXPECT_EQ(doc["paths"]["/users/{id}"]["parameters"][0]["required"], true);
  EXPECT_EQ(doc["count"], 12);
  EXPECT_EQ(doc["negative"], -3);
  EXPECT_EQ(doc["ratio"], 0.5);
  EXPECT_EQ(doc["hex"], 31);
  EXPECT_TRUE(doc["nothing"].is_null());
  EXPECT_TRUE(doc["empty"].is_null());
  EXPECT_EQ(doc["quoted"], "12");
  EXPECT_EQ(doc["tagged"], "true");
  EXPECT_EQ(doc["block"], "two\nlines\n");
  EXPECT_TRUE(parse("").is_null());
}

TEST(Yaml, ExpandsAliasesWithinABound) {
  EXPECT_EQ(parse("base: &b {x: 1}\ncopy: *b\n")["copy"]["x"], 1);

  // Each level doubles the last: ten levels of nine aliases would be billions of values.
  std::string bomb = "a0: &a0 [x, x, x, x, x, x, x, x, x]\n";
  for (int i = 1; i < 10; ++i) {
    bomb += fmt::format("a{}: &a{} [", i, i);
    for (int j = 0; j < 9; ++j) bomb += fmt::format("{}*a{}", j == 0 ? "" : ", ", i - 1);
    bomb += "]\n";
  }
  EXPECT_THROW(parse(bomb), Error);
}

TEST(Yaml, RefusesWhatHasNoSingleJsonForm) {
  const char* refused[] = {
      "a: [1, 2",           // malformed
      "a: 1\n---\nb: 2\n",  // a second document
      "? [1, 2]\n: x\n",    // a key that is a sequence
      "a: 1\na: 2\n",       // a key given twice
      "a: *missing\n",      // an unknown alias
  };
  for (const char* text : refused) EXPECT_THROW(parse(text), Error) << text;
}

}  // namespace
}  // namespace zarn::yaml
