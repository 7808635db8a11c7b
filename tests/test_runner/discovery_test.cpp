#include "test_runner/discovery.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/json.hpp"
#include "support/sandbox.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;

constexpr std::string_view kFormatTest =
    "import { formatDate, pad } from '../src/utils/format';\n"
    "describe('format', () => { it('pads', () => pad(1)); });\n";

TEST(ImpactedTests, FindsImportersByWalkWithTheirImportedNames) {
  testing::TempDir root;
  root.write("src/utils/format.ts", "export function pad(n: number) { return n; }\n");
  root.write("tests/format.test.ts", kFormatTest);
  root.write("tests/side.test.ts", "import '../src/utils/format';\ntest('x', () => {});\n");
  root.write("tests/mention.test.ts",
             "// format is used elsewhere\nimport { x } from './other';\ntest('y', () => {});\n");
  root.write("tests/helpers.ts", "import { pad } from '../src/utils/format';\nexport const h = pad;\n");
  root.write("node_modules/pkg/format.test.ts", kFormatTest);
  root.write(".hidden/format.test.ts", kFormatTest);

  auto tests = find_impacted_tests(root.path(), {}, {}, {"src/utils/format.ts"});
  ASSERT_EQ(tests.size(), 3u);
  EXPECT_EQ(tests[0].file, "tests/format.test.ts");
  EXPECT_THAT(tests[0].references, ElementsAre("formatDate", "pad"));
  EXPECT_TRUE(tests[0].runnable);
  EXPECT_FALSE(tests[0].touched);
  EXPECT_EQ(tests[1].file, "tests/helpers.ts");
  EXPECT_FALSE(tests[1].runnable);
  EXPECT_EQ(tests[2].file, "tests/side.test.ts");
  EXPECT_THAT(tests[2].references, ElementsAre("src/utils/format.ts"));
  EXPECT_EQ(
      to_json(tests[2]).dump(),
      R"({"file":"tests/side.test.ts","references":["src/utils/format.ts"],"touched":false,"runnable":true})");
}

TEST(ImpactedTests, ChangedTestIsListedOnceAsTouched) {
  testing::TempDir root;
  root.write("src/parser.py", "def parse(): pass\n");
  root.write("tests/test_parser.py", "from parser import parse\ndef test_parse(): parse()\n");
  std::vector<PendingDependent> pending = {{"tests/test_parser.py", {"parse"}}, {"src/app.py", {"parse"}}};
  auto tests = find_impacted_tests(root.path(), pending, {}, {"tests/test_parser.py", "src/parser.py"});
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_EQ(tests[0].file, "tests/test_parser.py");
  EXPECT_THAT(tests[0].references, ElementsAre("parse"));  // the pending dependent came first
  EXPECT_FALSE(tests[0].touched);

  tests = find_impacted_tests(root.path(), {}, {"tests/test_parser.py"}, {"tests/test_parser.py"});
  ASSERT_EQ(tests.size(), 1u);
  EXPECT_TRUE(tests[0].touched);
  EXPECT_TRUE(tests[0].references.empty());
  EXPECT_TRUE(tests[0].runnable);
}

TEST(ImpactedTests, ShortStemsStartNoWalkAndTheMapStopsAtItsCap) {
  testing::TempDir root;
  root.write("tests/a.test.ts", "import { f } from '../a';\ntest('a', () => f());\n");
  EXPECT_TRUE(find_impacted_tests(root.path(), {}, {}, {"a.ts"}).empty());

  for (int i = 0; i < 60; ++i) {
    root.write("tests/t" + std::to_string(i) + ".test.ts",
               "import { g } from '../lib/widget';\ntest('w', g);\n");
  }
  EXPECT_EQ(find_impacted_tests(root.path(), {}, {}, {"lib/widget.ts"}).size(), kMaxImpactedTests);
}

}  // namespace
}  // namespace zarn::verify
