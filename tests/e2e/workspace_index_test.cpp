// `zarn-core index` at the root of a workspace: the other repositories get indexes of their own and are
// pointed to the workspace, and the root's index keeps out of the ones nested in it.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::TempDir;

TEST(WorkspaceIndex, IndexesTheOtherRepositoriesAndPointsThemToTheWorkspace) {
  TempDir dir;
  const fs::path top = fs::canonical(dir.path());
  dir.write("ws/main.py", "def main():\n    pass\n");
  dir.write("ws/api/handlers.py", "def handle():\n    pass\n");
  dir.write("common/util.py", "def util():\n    pass\n");
  dir.write("ws/.zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "main", "path": "."},
      {"alias": "api", "path": "api"}, {"alias": "common", "path": "../common"}]})");
  // `common` belongs to another workspace that lists it: its pointer stays.
  dir.write("other/.zarn/workspace.json", R"({"name": "o", "repos": [{"alias": "s", "path": "../common"}]})");
  const std::string other_ref =
      fmt::format(R"({{"workspace_config": "{}"}})", (top / "other/.zarn/workspace.json").string());
  dir.write("common/.zarn/parent_workspace.json", other_ref);

  // `common` lies outside both workspace roots: it is attached once accepted, and counts as listed then.
  ASSERT_EQ(testing::zarn_run({.args = {"workspace", "trust", "common"}, .cwd = top / "ws"}).status, 0);
  ASSERT_EQ(testing::zarn_run({.args = {"workspace", "trust", "s"}, .cwd = top / "other"}).status, 0);
  testing::ZarnResult result = testing::zarn_run({.args = {"index"}, .cwd = top / "ws"});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_THAT(result.out, HasSubstr("Index complete (api): 1 nodes"));
  EXPECT_THAT(result.out, HasSubstr("Index complete (common): 1 nodes"));

  EXPECT_THAT(testing::read_index(top / "ws").files, ElementsAre(::testing::StartsWith("main.py ")));
  EXPECT_THAT(testing::read_index(top / "ws/api").files, ElementsAre(::testing::StartsWith("handlers.py ")));
  EXPECT_THAT(
      dir.read("ws/api/.zarn/parent_workspace.json"),
      HasSubstr(fmt::format(R"("workspace_config": "{}")", (top / "ws/.zarn/workspace.json").string())));
  EXPECT_EQ(dir.read("common/.zarn/parent_workspace.json"), other_ref);
}

TEST(WorkspaceIndex, ARepositoryThatCannotBeIndexedFailsTheCommandAfterTheOthers) {
  testing::TempDir dir;
  dir.write("main.py", "def main():\n    pass\n");
  dir.write("broken/.zarn", "not a folder");
  dir.write("broken/b.py", "def b():\n    pass\n");
  dir.write("fine/f.py", "def f():\n    pass\n");
  dir.write(".zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "broken", "path": "broken"},
      {"alias": "fine", "path": "fine"}]})");

  testing::ZarnResult result = testing::zarn_run({.args = {"index"}, .cwd = dir.path()});
  EXPECT_EQ(result.status, 1);
  EXPECT_THAT(result.out, HasSubstr("Index complete (fine): 1 nodes"));
  EXPECT_THAT(result.err, HasSubstr("1 of the workspace's repositories could not be indexed: broken"));
}

}  // namespace
}  // namespace zarn
