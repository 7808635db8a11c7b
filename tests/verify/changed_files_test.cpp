#include "verify/changed_files.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::verify {
namespace {

using ::testing::ElementsAre;

TEST(GitChangedFiles, ListsEveryPathAsItIsDeletedAndRenamedIncluded) {
  testing::GitRepo repo;
  repo.write("gone.ts", "1\n");
  repo.write("old.ts", "2\n");
  repo.write("edit.ts", "3\n");
  repo.commit("first");
  std::filesystem::remove(repo.path() / "gone.ts");
  repo.git({"mv", "old.ts", "new.ts"});
  repo.write("edit.ts", "4\n");
  repo.write("new dir/say \"hi\" é.ts", "5\n");
  const std::optional<ChangedFiles> files = git_changed_files(repo.path());
  ASSERT_TRUE(files);
  EXPECT_THAT(files->changed,
              ElementsAre("edit.ts", "gone.ts", "new dir/say \"hi\" é.ts", "new.ts", "old.ts"));
  EXPECT_THAT(files->deleted, ElementsAre("gone.ts", "old.ts"));
  EXPECT_THAT(files->untracked, ElementsAre("new dir/say \"hi\" é.ts"));
}

TEST(GitChangedFiles, AbsentOutsideARepository) {
  testing::TempDir dir;
  EXPECT_FALSE(git_changed_files(dir.path()));
}

}  // namespace
}  // namespace zarn::verify
