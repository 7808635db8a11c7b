#include "verify/task_constraints.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;
using ::testing::IsEmpty;
using testing::TempDir;

struct ForbiddenCase {
  std::string_view task;
  std::vector<std::string> changed;
  std::vector<std::string> touched;
};

TEST(TaskConstraints, ProtectedPathsMatchTheirBareFormAtAnyDepth) {
  const std::vector<ForbiddenCase> cases = {
      {"Do not modify: `src/config.ts`.", {"src/config.ts", "x.ts"}, {"src/config.ts"}},
      {"do not modify a.ts or b.ts", {"a.ts", "b.ts"}, {"a.ts"}},
      {"don't touch config.ts please",
       {"config.ts", "src/config.ts", "myconfig.ts"},
       {"config.ts", "src/config.ts"}},
      {"never modify ./lib/x.py", {"lib/x.py"}, {"lib/x.py"}},
      {"Do not edit the one two three four five six seven.ts", {"seven.ts"}, {}},
      {"do not change https://example.com/a.ts", {"a.ts"}, {}},
  };
  TempDir root;
  for (const ForbiddenCase& c : cases) {
    EXPECT_EQ(evaluate_task_constraints(c.task, root.path(), c.changed).forbidden_touched, c.touched)
        << c.task;
  }
}

TEST(TaskConstraints, PromisedArtifactsAreLookedForByPathThenByName) {
  TempDir root;
  const auto missing = [&](std::string_view task) {
    return evaluate_task_constraints(task, root.path(), {}).artifacts_missing;
  };
  EXPECT_THAT(missing("Write the results to out/report.json."), ElementsAre("out/report.json"));
  root.write("deep/.hidden/report.json", "{}");
  EXPECT_THAT(missing("Write the results to out/report.json."), IsEmpty());
  EXPECT_THAT(missing("Create https://x.io/a.html, draft..final.md and .env. Save file.toolong"), IsEmpty());
  EXPECT_THAT(missing("write tests for utils.py"), ElementsAre("utils.py"));
  EXPECT_THAT(missing("Generate (Out.CSV) now"), ElementsAre("Out.CSV"));
}

TEST(TaskConstraints, UnmentionedChangesSkipIncidentalFiles) {
  TempDir root;
  const std::vector<std::string> changed = {
      "deps.lock", "package-lock.json", ".env",        ".claude/settings.json",
      "AGENTS.md", "docs/AGENTS.md",    "src/main.rs", "src/parser.rs"};
  EXPECT_THAT(evaluate_task_constraints("fix src/main", root.path(), changed).unmentioned_changes,
              ElementsAre("docs/AGENTS.md", "src/parser.rs"));
  EXPECT_THAT(evaluate_task_constraints("fix main and the parser", root.path(), changed).unmentioned_changes,
              ElementsAre("docs/AGENTS.md", "src/main.rs"));
  EXPECT_THAT(evaluate_task_constraints("", root.path(), {"a.ts"}).unmentioned_changes, ElementsAre("a.ts"));
}

TEST(TaskConstraints, PathTokens) {
  EXPECT_THAT(extract_path_tokens("See (src/A.ts), `lib.rs`: and https://x/y or v1.2 config.json."),
              ElementsAre("src/a.ts", "lib.rs", "config.json"));
}

TEST(TaskConstraints, DeletionsAndRenamesCountAsTouched) {
  testing::GitRepo repo;
  repo.write("keep.ts", "export const a = 1;\n");
  repo.write("old.ts", "export const b = 2;\n");
  repo.commit("first");
  std::filesystem::remove(repo.path() / "keep.ts");
  repo.git({"mv", "old.ts", "new.ts"});
  EXPECT_THAT(
      check_task_constraints("Do not modify keep.ts. Never modify old.ts.", repo.path()).forbidden_touched,
      ElementsAre("keep.ts", "old.ts"));
}

}  // namespace
}  // namespace zarn::verify
