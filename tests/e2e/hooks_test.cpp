// The `hooks` and `merge-driver` commands of the real program, and real git running what they set up.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/error.hpp"
#include "platform/fs.hpp"
#include "support/env_override.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::EnvOverride;
using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::Not;
using ::testing::StartsWith;
using testing::ZarnResult;
namespace fs = std::filesystem;

// The file's text; empty when there is none.
std::string read(const fs::path& path) {
  return platform::read_file(path).value_or("");
}

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

void write_executable(const GitRepo& repo, std::string_view relative, std::string_view text) {
  fs::permissions(repo.write(relative, text), fs::perms(0755));
}

TEST(HooksCommand, InstallsChecksAndRemovesFromTheEnclosingRepository) {
  GitRepo repo;
  repo.write("src/app/keep", "");
  EXPECT_EQ(zarn({"hooks", "check"}, repo.path()).out,
            "  ✗ pre-commit\n  ✗ post-merge\n  ✗ post-checkout\n  ✗ post-rewrite\n");

  ZarnResult install = zarn({"hooks", "install"}, repo.path() / "src/app");
  EXPECT_EQ(install.status, 0) << install.err;
  EXPECT_EQ(install.out, "Git hooks installed in " + fs::canonical(repo.path()).string() + "\n");
  EXPECT_EQ(zarn({"hooks", "check"}, repo.path()).out,
            "  ✓ pre-commit\n  ✓ post-merge\n  ✓ post-checkout\n  ✓ post-rewrite\n");
  EXPECT_EQ(zarn({"hooks", "install", "--repo-root", "."}, repo.path()).out, "Git hooks installed in .\n");

  ZarnResult remove = zarn({"hooks", "remove", "--repo-root", repo.path().string()}, "/");
  EXPECT_EQ(remove.out, "Git hooks removed from " + repo.path().string() + "\n");
  EXPECT_FALSE(fs::exists(repo.path() / ".git/hooks/pre-commit"));
}

TEST(HooksCommand, NoGitFolderIsNotARepository) {
  testing::TempDir plain;
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"hooks", "remove"}, {"hooks", "install", "--repo-root", plain.path().string()}}) {
    ZarnResult r = zarn(args, plain.path());
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "Error: Not in a git repository\n");
  }
  EXPECT_FALSE(fs::exists(plain.path() / ".git"));
}

TEST(HooksCommand, WarnsWhenGitTakesHooksFromElsewhere) {
  GitRepo repo;
  repo.git({"config", "core.hooksPath", ".husky"});
  ZarnResult r = zarn({"hooks", "install", "--repo-root", repo.path().string()}, repo.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_THAT(r.out, StartsWith("Git hooks installed in " + repo.path().string() +
                                "\n\n  NOTE: git is configured with core.hooksPath = " +
                                (repo.path() / ".husky").string() + "\n  Git runs hooks ONLY from there"));
  EXPECT_THAT(r.out, HasSubstr("  `zarn index --finalize || true` through ITS config — editing the\n"));
}

// Real git runs the installed hooks, which call the program named by ZARN_CORE: here a script that notes
// its arguments.
class HooksUnderGit : public ::testing::Test {
protected:
  HooksUnderGit() : core_("ZARN_CORE", (calls_dir_.path() / "core").string()) {
    fs::permissions(calls_dir_.write("core", "#!/bin/sh\necho \"$*\" >> \"$(dirname \"$0\")/calls\"\n"),
                    fs::perms(0755));
  }
  std::string calls() const { return read(calls_dir_.path() / "calls"); }

  testing::TempDir calls_dir_;
  EnvOverride core_;
  GitRepo repo_;
};

TEST_F(HooksUnderGit, AUsersFailingCheckStillFailsTheCommit) {
  write_executable(repo_, ".git/hooks/pre-commit", "#!/bin/sh\ntest -f ready\n");
  ASSERT_EQ(zarn({"hooks", "install"}, repo_.path()).status, 0);
  repo_.write("a.py", "x = 1\n");
  EXPECT_THROW(repo_.commit("not ready"), Error);
  EXPECT_EQ(calls(), "index --finalize\n");

  repo_.write("ready", "");
  repo_.commit("ready");
  EXPECT_EQ(calls(), "index --finalize\nindex --finalize\n");
}

TEST_F(HooksUnderGit, CommitCheckoutAndMergeEachCallTheIndex) {
  ASSERT_EQ(zarn({"hooks", "install"}, repo_.path()).status, 0);
  repo_.write("a.py", "x = 1\n");
  repo_.commit("first");
  repo_.branch("feature");
  repo_.checkout("feature");
  repo_.git({"checkout", "--quiet", "main", "--", "a.py"});  // a file checkout syncs nothing
  repo_.write("b.py", "y = 2\n");
  repo_.commit("second");
  repo_.checkout("main");
  repo_.git({"merge", "--quiet", "--no-edit", "feature"});
  EXPECT_EQ(calls(),
            "index --finalize\nindex --checkout-sync\nindex --finalize\nindex --checkout-sync\n"
            "index --merge-recover\n");
}

// A linked worktree's `.git` is a file: the hooks go to the common git folder, where git runs them from, and
// the index stays out of `git add -A`.
TEST_F(HooksUnderGit, ALinkedWorktreeGetsHooksGitRunsAndKeepsTheIndexUntracked) {
  repo_.write("a.py", "x = 1\n");
  repo_.commit("first");
  const fs::path worktree = calls_dir_.path() / "wt";
  repo_.git({"worktree", "add", "--quiet", "-b", "side", worktree.string()});

  ZarnResult init = zarn({"init"}, worktree);
  ASSERT_EQ(init.status, 0) << init.err;
  EXPECT_THAT(init.out, HasSubstr("Installed git hooks and .gitignore for index.db"));
  EXPECT_EQ(zarn({"hooks", "check"}, worktree).out,
            "  ✓ pre-commit\n  ✓ post-merge\n  ✓ post-checkout\n  ✓ post-rewrite\n");
  EXPECT_TRUE(fs::exists(repo_.path() / ".git/hooks/pre-commit"));

  repo_.git({"-C", worktree.string(), "add", "-A"});
  const std::string staged = repo_.git({"-C", worktree.string(), "diff", "--cached", "--name-only"});
  EXPECT_THAT(staged, HasSubstr(".zarn/zarn.toml"));
  EXPECT_THAT(staged, Not(HasSubstr("index.db")));
  const EnvOverride index_worktrees("ZARN_WORKTREE_INDEX", "1");  // the hooks skip worktrees by default
  repo_.git({"-C", worktree.string(), "commit", "--quiet", "-m", "side"});
  EXPECT_EQ(calls(), "index --finalize\n");
}

TEST(MergeDriverUnderGit, AMergeOfTheIndexKeepsOursCleanlyAndLeavesTheMarker) {
  GitRepo repo;
  repo.write(".gitattributes", ".zarn/index.db merge=zarn-index\n");
  repo.git({"config", "merge.zarn-index.driver", std::string(ZARN_CORE_BINARY) + " merge-driver %O %A %B"});
  repo.write(".zarn/index.db", "base");
  repo.commit("base");
  repo.branch("feature");
  repo.checkout("feature");
  repo.write(".zarn/index.db", "theirs");
  repo.commit("theirs");
  repo.checkout("main");
  repo.write(".zarn/index.db", "ours");
  repo.commit("ours");

  repo.git({"merge", "--quiet", "--no-edit", "feature"});
  EXPECT_EQ(read(repo.path() / ".zarn/index.db"), "ours");
  EXPECT_EQ(repo.git({"status", "--porcelain", "--untracked-files=no"}), "");
  // Git hands the driver temporary files in the working tree's top folder; the marker lands beside them.
  EXPECT_EQ(read(repo.path() / ".zarn_merge_needed"), "1");
}

TEST(MergeDriverCommand, ABareOursNameWorksInTheCurrentFolder) {
  testing::TempDir dir;
  dir.write("ours.db", "ours");
  dir.write("theirs/index.db", "theirs");
  dir.write("theirs/manifest.json", "{\"indexed_at_timestamp\": \"2024-01-01T00:00:00Z\"}");
  dir.write("manifest.json", "{\"indexed_at_timestamp\": 5}");
  ZarnResult r = zarn({"merge-driver", "base.db", "ours.db", "theirs/index.db"}, dir.path());
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr("Cannot read timestamp from manifest manifest.json"));
  EXPECT_EQ(read(dir.path() / "ours.db"), "theirs");
  EXPECT_EQ(read(dir.path() / ".zarn_merge_needed"), "1");

  ZarnResult failed = zarn({"merge-driver", "b", "missing/ours.db", "theirs/index.db"}, dir.path());
  EXPECT_EQ(failed.status, 1);
  EXPECT_THAT(failed.err, StartsWith("Error: Cannot copy theirs DB to ours\n"));
}

}  // namespace
}  // namespace zarn
