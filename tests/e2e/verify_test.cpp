// The completion check through the real program: a half-done rename, a deleted module and a syntax error
// are caught whether or not the index has caught up with them, and an edit beside an imported constant is
// not mistaken for one.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "base/json.hpp"
#include "support/env_override.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::GitRepo;
using testing::ZarnResult;
namespace fs = std::filesystem;

constexpr std::string_view kHelper =
    "export const LIMIT = 3;\n\nexport function helper(x: number) {\n  return x + LIMIT;\n}\n";
constexpr std::string_view kCaller =
    "import { helper, LIMIT } from './a';\n\nexport function main() {\n  return helper(LIMIT);\n}\n";
constexpr std::string_view kBrokenHelperImport =
    R"([{"file":"b.ts","from_changed_file":"a.ts","imports":"helper","line":1}])";

class VerifyCommand : public ::testing::Test {
protected:
  VerifyCommand() {
    repo.write(".gitignore", ".zarn/\n");
    repo.write("a.ts", kHelper);
    repo.write("b.ts", kCaller);
    repo.commit("first");
    index();
  }

  ZarnResult zarn(std::vector<std::string> args) const {
    return testing::zarn_run({.args = std::move(args), .cwd = repo.path()});
  }
  void index() const {
    const ZarnResult result = zarn({"index"});
    ASSERT_EQ(result.status, 0) << result.err;
  }
  // `verify --json --gate`: its exit status and document.
  std::pair<int, Json> gate() const {
    const ZarnResult result = zarn({"verify", "--json", "--gate"});
    const std::optional<Json> value = json::try_parse(result.out);
    EXPECT_TRUE(value) << result.out << result.err;
    return {result.status, value.value_or(Json())};
  }

  GitRepo repo;
};

TEST_F(VerifyCommand, AHalfDoneRenameIsABrokenImportBeforeAndAfterIndexing) {
  std::string renamed(kHelper);
  renamed.replace(renamed.find("helper"), 6, "helperRenamed");
  repo.write("a.ts", renamed);
  for (const char* when : {"before index", "after index"}) {
    const auto [status, report] = gate();
    EXPECT_EQ(status, 2) << when;
    EXPECT_EQ(json::compact(report["broken_imports"]), kBrokenHelperImport) << when;
    EXPECT_THAT(report["summary"].get<std::string>(), ::testing::StartsWith("NOT DONE: ")) << when;
    EXPECT_EQ(report["gate"]["violations"], true) << when;
    index();
  }
}

TEST_F(VerifyCommand, ADeletedModuleBreaksItsImporters) {
  fs::remove(repo.path() / "a.ts");
  for (const char* when : {"before index", "after index"}) {
    const auto [status, report] = gate();
    EXPECT_EQ(status, 2) << when;
    EXPECT_EQ(json::compact(report["broken_imports"]), kBrokenHelperImport) << when;
    index();
  }
}

TEST_F(VerifyCommand, ASyntaxErrorIsAParseError) {
  std::string broken(kHelper);
  broken.replace(broken.find("helper(x: number) {"), 19, "helper( {");
  repo.write("a.ts", broken);
  const auto [status, report] = gate();
  EXPECT_EQ(status, 2);
  ASSERT_EQ(report["parse_errors"].size(), 1u) << report.dump();
  EXPECT_EQ(report["parse_errors"][0]["file"], "a.ts");
  EXPECT_THAT(report["parse_errors"][0]["error"].get<std::string>(),
              ::testing::StartsWith("syntax error at line"));
}

TEST_F(VerifyCommand, AnEditBesideAnImportedConstantRaisesNothing) {
  std::string edited(kHelper);
  edited.replace(edited.find("x + LIMIT"), 9, "x * LIMIT + 1");
  repo.write("a.ts", edited);
  for (const char* when : {"before index", "after index"}) {
    const auto [status, report] = gate();
    EXPECT_EQ(status, 0) << when << " " << report.dump();
    EXPECT_EQ(report["broken_imports"], Json::array()) << when;
    EXPECT_EQ(report["parse_errors"], Json::array()) << when;
    index();
  }
}

TEST_F(VerifyCommand, ACleanTreeIsNothingToVerify) {
  const ZarnResult result = zarn({"verify"});
  EXPECT_EQ(result.status, 0);
  EXPECT_EQ(result.out,
            "\n  zarn verify - mechanical completion check\n\n  working tree clean: nothing to verify\n");
}

TEST_F(VerifyCommand, TheGateRefusesToPassWhatItCannotCheck) {
  fs::remove_all(repo.path() / ".zarn");
  EXPECT_EQ(zarn({"verify"}).out, "No index found. Run `zarn init` first.\n");
  EXPECT_EQ(zarn({"verify"}).status, 0);
  EXPECT_EQ(zarn({"verify", "--gate"}).status, 1);
  index();
  EXPECT_EQ(zarn({"verify", "--gate", "--task-file", (repo.path() / "missing.md").string()}).status, 1);
}

TEST_F(VerifyCommand, AForbiddenDeletionFailsTheGate) {
  fs::remove(repo.path() / "b.ts");
  repo.write("task.md", "Tidy the helpers. Do not modify `b.ts`.\n");
  const ZarnResult result =
      zarn({"verify", "--json", "--gate", "--task-file", (repo.path() / "task.md").string()});
  EXPECT_EQ(result.status, 2) << result.out;
  const Json report = json::parse(result.out);
  EXPECT_EQ(report["spec"]["forbidden_touched"], Json::array({"b.ts"}));
}

// The impacted tests run with the repository's own runner; a red run is a violation and its verdict, a green
// one the verdict of a change the check has nothing against.
TEST(VerifyRunTests, RunsTheImpactedTestsAndJudgesByThem) {
  GitRepo repo;
  repo.write(".gitignore", ".zarn/\n");
  repo.write("lib.py", "def helper(x):\n    return x\n");
  repo.write("tests/test_lib.py",
             "from lib import helper\n\ndef test_helper():\n    assert helper(1) == 1\n");
  repo.commit("first");
  const std::vector<std::pair<std::string, std::string>> env = {{"PATH", "/usr/bin:/bin"}};
  auto zarn = [&](std::vector<std::string> args) {
    return testing::zarn_run({.args = std::move(args), .env = env, .cwd = repo.path()});
  };
  ASSERT_EQ(zarn({"index"}).status, 0);

  repo.write("lib.py", "def helper(x):\n    return x + 1\n");
  const ZarnResult red = zarn({"verify", "--run-tests", "--gate"});
  EXPECT_EQ(red.status, 2) << red.out << red.err;
  EXPECT_THAT(red.out, ::testing::HasSubstr("    ✗ tests/test_lib.py FAILED (exit 1) - `"));
  EXPECT_THAT(red.out,
              ::testing::HasSubstr("  NOT DONE: 1 impacted test(s) FAILED when run (tests/test_lib.py)"));

  // Of another size: Python trusts bytecode of a source with the same size and second of change.
  repo.write("tests/test_lib.py",
             "from lib import helper\n\ndef test_helper():\n    assert helper(1) == 2, 'fixed'\n");
  const ZarnResult green = zarn({"verify", "--run-tests", "--json"});
  EXPECT_EQ(green.status, 0) << green.err;
  const Json value = json::parse(green.out);
  ASSERT_EQ(value["test_runs"].size(), 1u);
  EXPECT_EQ(value["test_runs"][0]["passed"], true);
  EXPECT_EQ(value["test_runs"][0]["exit_code"], 0);
}

}  // namespace
}  // namespace zarn
