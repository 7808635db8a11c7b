#include "indexer/git_changes.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::GitRepo;
using ::testing::HasSubstr;
using testing::TempDir;
using ::testing::UnorderedElementsAre;

// Two commits: `base` with four files, then HEAD with awkward names changed, added and one deleted.
class GitChangesTest : public ::testing::Test {
protected:
  GitChangesTest() {
    repo.write("keep.py", "a = 1\n");
    repo.write("gone.py", "b = 1\n");
    repo.write("notes.unknownext", "c\n");
    repo.write("sub/deep/edit.py", "d = 1\n");
    base = repo.commit("base");
    repo.write("with space.py", "e = 1\n");
    repo.write("say \"hi\".py", "f = 1\n");
    repo.write("café.py", "g = 1\n");
    repo.write("sub/deep/edit.py", "d = 2\n");
    repo.write("notes.unknownext", "c2\n");
    fs::remove(repo.path() / "gone.py");
    repo.commit("head");
  }

  GitRepo repo;
  std::string base;
};

TEST_F(GitChangesTest, NamesEveryChangedFileOfAKnownLanguageAsItLiesOnDisk) {
  const fs::path& root = repo.path();
  EXPECT_THAT(paths_changed_since(root, base),
              UnorderedElementsAre(root / "café.py", root / "gone.py", root / "say \"hi\".py",
                                   root / "sub/deep/edit.py", root / "with space.py"));
  EXPECT_THAT(
      git_changed_files(root, base, "HEAD"),
      UnorderedElementsAre("café.py", "gone.py", "say \"hi\".py", "sub/deep/edit.py", "with space.py"));
}

TEST_F(GitChangesTest, FromASubFolderThePathsAreItsOwn) {
  const fs::path sub = repo.path() / "sub";
  EXPECT_EQ(paths_changed_since(sub, base), std::vector<fs::path>{sub / "deep/edit.py"});
  EXPECT_EQ(git_changed_files(sub, base, "HEAD"), std::vector<std::string>{"deep/edit.py"});
}

TEST_F(GitChangesTest, ARevisionIsNeverAnOption) {
  const fs::path trap = repo.path() / "trap.txt";
  for (const std::string& hostile : {"--output=" + trap.string(), std::string("-p")}) {
    EXPECT_THROW(paths_changed_since(repo.path(), hostile), Error) << hostile;
    EXPECT_THROW(git_changed_files(repo.path(), base, hostile), Error) << hostile;
    EXPECT_THROW(git_changed_files(repo.path(), hostile, "HEAD"), Error) << hostile;
  }
  EXPECT_FALSE(fs::exists(trap));
}

TEST_F(GitChangesTest, AnUnknownBaseFailsWithGitsOwnMessage) {
  try {
    paths_changed_since(repo.path(), "0123456789abcdef");
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_THAT(e.what(),
                HasSubstr("git diff 0123456789abcdef..HEAD failed in " + repo.path().string() + ": "));
    EXPECT_THAT(e.what(), HasSubstr("0123456789abcdef"));
  }
}

TEST(GitChanges, AnEmptyBaseOrAFolderOutsideGitGivesNothing) {
  GitRepo repo;
  repo.write("a.py", "a = 1\n");
  repo.commit("one");
  // Git itself would refuse an empty revision, so nothing was asked.
  EXPECT_EQ(paths_changed_since(repo.path(), ""), std::vector<fs::path>{});

  TempDir plain;
  plain.write("a.py", "a = 1\n");
  EXPECT_EQ(paths_changed_since(plain.path(), "HEAD~1"), std::vector<fs::path>{});
  EXPECT_EQ(git_changed_files(plain.path(), "HEAD~1", "HEAD"), std::vector<std::string>{});
}

}  // namespace
}  // namespace zarn::indexer::incremental
