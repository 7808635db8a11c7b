// A rename whose callers were not updated, through the real program, after the index has stored it as the
// daemon does at once: the uses left broken are found in the working tree for Python, Go and TypeScript,
// in the changed file itself too, and the project's own runner is asked to run the tests they reach.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/json.hpp"
#include "platform/system.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::StartsWith;

// Indexes the committed tree, applies `rename` to the working tree, stores it too and verifies.
class HalfDoneRename : public ::testing::Test {
protected:
  HalfDoneRename() { repo.write(".gitignore", ".zarn/\n"); }

  Json verify_after_sync(const std::vector<std::pair<std::string, std::string>>& rename,
                         std::vector<std::string> flags = {}) {
    repo.commit("first");
    EXPECT_EQ(zarn({"index"}).status, 0);
    for (const auto& [path, text] : rename) repo.write(path, text);
    EXPECT_EQ(zarn({"index"}).status, 0);
    std::vector<std::string> args = {"verify", "--json"};
    args.insert(args.end(), flags.begin(), flags.end());
    const testing::ZarnResult result = zarn(args);
    const std::optional<Json> value = json::try_parse(result.out);
    EXPECT_TRUE(value) << result.out << result.err;
    return value.value_or(Json::object());
  }

  testing::ZarnResult zarn(std::vector<std::string> args) const {
    return testing::zarn_run({.args = std::move(args),
                              .env = {{"PATH", "/usr/bin:/bin"}},
                              .cwd = repo.path(),
                              .timeout = std::chrono::seconds(120)});
  }

  static std::vector<std::string> places(const Json& list) {
    std::vector<std::string> out;
    for (const Json& entry : list)
      out.push_back(entry["file"].get<std::string>() + ":" + std::to_string(entry["line"].get<int>()));
    return out;
  }
  static std::vector<std::string> files(const Json& list) {
    std::vector<std::string> out;
    for (const Json& entry : list) out.push_back(entry["file"].get<std::string>());
    return out;
  }

  GitRepo repo;
};

TEST_F(HalfDoneRename, PythonAbsoluteAndRelativeImportersAndTheFileItself) {
  repo.write("pkg/__init__.py", "");
  repo.write("pkg/mod.py",
             "def old_fn(x):\n    return x + 1\n\n\ndef twice(y):\n    return old_fn(old_fn(y))\n");
  repo.write("pkg/other.py", "from .mod import old_fn\n\n\ndef rel(z):\n    return old_fn(z)\n");
  repo.write("app.py", "import pkg.mod\n\n\ndef run(v):\n    return pkg.mod.old_fn(v)\n");
  repo.write("tests/test_mod.py",
             "from pkg.mod import old_fn\n\n\ndef test_old():\n    assert old_fn(1) == 2\n");
  const Json report = verify_after_sync(
      {{"pkg/mod.py", "def new_fn(x):\n    return x + 1\n\n\ndef twice(y):\n    return old_fn(old_fn(y))\n"}},
      {"--run-tests"});
  EXPECT_THAT(places(report["broken_imports"]),
              ::testing::ElementsAre("pkg/other.py:1", "tests/test_mod.py:1"));
  EXPECT_THAT(places(report["broken_calls"]), ::testing::ElementsAre("app.py:5", "pkg/mod.py:6"));
  EXPECT_THAT(report["summary"].get<std::string>(),
              StartsWith("NOT DONE: 2 import(s) and 2 call(s) reference names that no longer exist"));
  EXPECT_THAT(files(report["dependents_pending"]),
              ::testing::UnorderedElementsAre("app.py", "pkg/other.py", "tests/test_mod.py"));
  ASSERT_EQ(report["test_runs"].size(), 1u) << report.dump();
  EXPECT_EQ(report["test_runs"][0]["passed"], false) << report.dump();
}

// The package's own test calls the old name bare; an importer that never names it is no dependent.
TEST_F(HalfDoneRename, GoSamePackageTestAndQualifiedCallers) {
  repo.write("go.mod", "module example.com/m\n\ngo 1.19\n");
  repo.write("strs/strs.go",
             "package strs\n\nfunc Cut(s string) string { return s[1:] }\n\nfunc Keep(s string) string { "
             "return s }\n");
  repo.write(
      "strs/strs_test.go",
      "package strs\n\nimport \"testing\"\n\nfunc TestCut(t *testing.T) {\n\tif Cut(\"ab\") != \"b\" {\n"
      "\t\tt.Fatal(\"cut\")\n\t}\n}\n");
  repo.write("cmd/main.go",
             "package main\n\nimport \"example.com/m/strs\"\n\nfunc main() { println(strs.Cut(\"xy\")) }\n");
  repo.write(
      "keep/keep.go",
      "package keep\n\nimport \"example.com/m/strs\"\n\nfunc K() string { return strs.Keep(\"k\") }\n");
  const Json report = verify_after_sync({{"strs/strs.go",
                                          "package strs\n\nfunc CutFirst(s string) string { return s[1:] "
                                          "}\n\nfunc Keep(s string) string { return s }\n"}},
                                        {"--run-tests"});
  EXPECT_THAT(places(report["broken_calls"]), ::testing::ElementsAre("cmd/main.go:5", "strs/strs_test.go:6"));
  EXPECT_THAT(files(report["dependents_pending"]),
              ::testing::UnorderedElementsAre("cmd/main.go", "strs/strs_test.go"));
  EXPECT_THAT(report["summary"].get<std::string>(), StartsWith("NOT DONE: 2 call(s)"));
  ASSERT_EQ(report["test_runs"].size(), 1u) << report.dump();
  EXPECT_EQ(report["test_runs"][0]["passed"], false) << report.dump();
}

// The project's own vitest runs the test that still imports the old name.
TEST_F(HalfDoneRename, TypeScriptNamespaceAndNamedImporters) {
  const std::optional<std::string> runners = platform::get_env("ZARN_TEST_RUNNERS");
  if (!runners) GTEST_SKIP() << "ZARN_TEST_RUNNERS names no installed JavaScript test runners";
  repo.write(".gitignore", ".zarn/\nnode_modules\n");
  repo.write("package.json", "{\"name\": \"half-done\", \"type\": \"module\"}\n");
  std::filesystem::create_directory_symlink(*runners, repo.path() / "node_modules");
  repo.write("src/util.ts", "export function helper(x: number) {\n  return x + 1;\n}\n");
  repo.write("src/ns.ts", "import * as util from './util';\n\nexport const n = util.helper(1);\n");
  repo.write("src/named.ts", "import { helper } from './util.js';\n\nexport const m = helper(2);\n");
  repo.write("src/util.test.ts",
             "import { expect, test } from 'vitest';\nimport { helper } from './util';\n\n"
             "test('adds one', () => {\n  expect(helper(1)).toBe(2);\n});\n");
  const Json report = verify_after_sync(
      {{"src/util.ts", "export function helperRenamed(x: number) {\n  return x + 1;\n}\n"}}, {"--run-tests"});
  EXPECT_THAT(places(report["broken_imports"]),
              ::testing::ElementsAre("src/named.ts:1", "src/util.test.ts:2"));
  EXPECT_THAT(places(report["broken_calls"]), ::testing::ElementsAre("src/ns.ts:3"));
  ASSERT_EQ(report["test_runs"].size(), 1u) << report.dump();
  EXPECT_EQ(report["test_runs"][0]["passed"], false) << report.dump();
}

// A change that renames nothing breaks nothing, and an installed pytest that cannot start says why.
TEST_F(HalfDoneRename, APytestThatCannotStartReportsItsOwnError) {
  repo.write("conftest.py", "pytest_plugins = ['plugin_not_installed']\n");
  repo.write("lib.py", "def helper(x):\n    return x\n");
  repo.write("tests/test_lib.py",
             "from lib import helper\n\n\ndef test_helper():\n    assert helper(1) == 1\n");
  const Json report = verify_after_sync({{"lib.py", "def helper(x):\n    return x + 1\n"}}, {"--run-tests"});
  EXPECT_FALSE(report.contains("broken_calls"));
  EXPECT_EQ(report["broken_imports"], Json::array());
  ASSERT_EQ(report["test_runs"].size(), 1u) << report.dump();
  const std::string reason = report["test_runs"][0]["skipped_reason"].get<std::string>();
  EXPECT_THAT(reason, StartsWith("pytest cannot start in this repository: "));
  EXPECT_THAT(reason, HasSubstr("plugin_not_installed"));
}

}  // namespace
}  // namespace zarn
