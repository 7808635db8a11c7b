#include "utils/paths.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "support/env_override.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"
#include "utils/path_components.hpp"

namespace zarn::utils {
namespace {

using testing::EnvOverride;
using testing::LogCapture;
using testing::TempDir;

TEST(HomeDir, TakesZarnHomeThenHomeThenThePasswordFile) {
  const std::string warning_tail = " is not an absolute path — ignoring, falling back to OS home dir";
  struct Case {
    std::optional<std::string> zarn_home, home;
    std::optional<std::string> expected;  // empty: the password file's answer
    bool warns;
  };
  const Case cases[] = {
      {"/z/home/", "/h", "/z/home/", false},  // as written, trailing "/" kept
      {"relative/dir", "/h", "/h", true},
      {"", "/h", "/h", true},
      {std::nullopt, "/h", "/h", false},
      {std::nullopt, std::nullopt, std::nullopt, false},
      {std::nullopt, "not/absolute", std::nullopt, false},
  };
  for (const Case& c : cases) {
    EnvOverride zarn_home("ZARN_HOME", c.zarn_home);
    EnvOverride home("HOME", c.home);
    LogCapture logs;
    std::optional<fs::path> got = home_dir();
    if (c.expected) {
      EXPECT_EQ(got, fs::path(*c.expected));
    } else {
      EXPECT_TRUE(got && got->is_absolute());  // whatever the password file says for this user
    }
    auto warnings = logs.messages(log::Level::warn);
    if (c.warns) {
      ASSERT_EQ(warnings.size(), 1u);
      EXPECT_EQ(warnings[0], "ZARN_HOME=" + *c.zarn_home + warning_tail);
    } else {
      EXPECT_TRUE(warnings.empty());
    }
  }
}

TEST(AppDataDir, PrefersAnAbsoluteXdgDataHome) {
  EnvOverride zarn_home("ZARN_HOME", "/z");
  {
    EnvOverride data("XDG_DATA_HOME", "/data");
    EXPECT_EQ(app_data_dir(), fs::path("/data"));
  }
  for (std::optional<std::string> data : {std::optional<std::string>(), std::optional<std::string>("rel")}) {
    EnvOverride xdg("XDG_DATA_HOME", data);
    EXPECT_EQ(app_data_dir(), fs::path("/z/.local/share"));
  }
}

TEST(FindRepoRoot, WalksUpToTheNearestDotGitOfAnyKind) {
  TempDir dir;
  const fs::path repo = dir.path() / "repo";
  fs::create_directories(repo / ".git");
  dir.write("repo/src/deep/a.cpp", "");
  dir.write("repo/wt/.git", "gitdir: elsewhere\n");  // a worktree is a root of its own
  fs::create_directories(dir.path() / "plain/.jj");

  EXPECT_EQ(find_repo_root(repo), repo);
  EXPECT_EQ(find_repo_root(repo / "src/deep/a.cpp"), repo);
  EXPECT_EQ(find_repo_root(repo / "src/deep/../deep/"), repo);
  EXPECT_EQ(find_repo_root(repo / "wt"), repo / "wt");
  EXPECT_EQ(find_repo_root(dir.path() / "plain"), std::nullopt);
  EXPECT_EQ(find_repo_root(dir.path() / "missing"), std::nullopt);
}

TEST(NearestFolder, StopsAtTheRepositoryItStartsIn) {
  TempDir dir;
  dir.write(".zarn/index.db", "");  // above the checkout: never its business
  dir.write("repo/.git/HEAD", "");
  dir.write("repo/sub/.zarn/index.db", "");
  fs::create_directories(dir.path() / "repo/sub/deep");
  fs::create_directories(dir.path() / "plain/deep");
  const auto holds_index = [](const fs::path& folder) { return path_exists(folder / ".zarn/index.db"); };

  EXPECT_EQ(nearest_folder(dir.path() / "repo/sub/deep", holds_index), dir.path() / "repo/sub");
  EXPECT_EQ(nearest_folder(dir.path() / "repo", holds_index), std::nullopt);
  // Outside any repository the walk goes on to the top.
  EXPECT_EQ(nearest_folder(dir.path() / "plain/deep", holds_index), dir.path());
}

TEST(MayKeepZarnFiles, OnlyInARepositoryRootOrAnExistingWorkspace) {
  TempDir dir;
  fs::create_directories(dir.path() / "repo/.git");
  fs::create_directories(dir.path() / "repo/src");
  fs::create_directories(dir.path() / "made/.zarn");
  EXPECT_TRUE(may_keep_zarn_files(dir.path() / "repo"));
  EXPECT_TRUE(may_keep_zarn_files(dir.path() / "made"));
  EXPECT_FALSE(may_keep_zarn_files(dir.path() / "repo/src"));
  EXPECT_FALSE(may_keep_zarn_files(dir.path()));
}

TEST(ResolveWorktreeMainRoot, ReadsTheFirstGitdirLine) {
  struct Case {
    const char* dot_git;   // null: a folder
    const char* expected;  // null: the folder itself
  };
  const Case cases[] = {
      {"gitdir: /src/main/.git/worktrees/feature\n", "/src/main"},
      {"# note\r\n  gitdir:  C:\\src\\main\\.git\\worktrees\\x  \r\n", "C:/src/main"},
      {"gitdir: /.git/worktrees/x\n", nullptr},                               // the marker at position 0
      {"gitdir: ../.git/modules/sub\n", nullptr},                             // a submodule
      {"gitdir: /a/.git/modules/s\ngitdir: /b/.git/worktrees/w\n", nullptr},  // only the first line counts
      {"GITDIR: /a/.git/worktrees/w\n", nullptr},
      {"\xff\xfe", nullptr},
      {nullptr, nullptr},
  };
  for (const Case& c : cases) {
    TempDir dir;
    c.dot_git ? (void)dir.write(".git", c.dot_git) : (void)fs::create_directory(dir.path() / ".git");
    EXPECT_EQ(resolve_worktree_main_root(dir.path()), c.expected ? fs::path(c.expected) : dir.path())
        << (c.dot_git ? c.dot_git : "folder");
  }
  EXPECT_EQ(resolve_worktree_main_root("/no/such/folder"), fs::path("/no/such/folder"));
}

TEST(DaemonPipeName, HashesTheTextAsWritten) {
  const std::string dir = "/tmp/zarn-" + std::to_string(getuid());
  EXPECT_EQ(daemon_socket_dir(), fs::path(dir));
  EXPECT_EQ(daemon_pipe_name("c:\\work\\demo"), fs::path(dir + "/zarn-a962170a.sock"));
  EXPECT_EQ(daemon_pipe_name("d:\\src\\app"), fs::path(dir + "/zarn-e8583b3d.sock"));  // no leading zero
  EXPECT_NE(daemon_pipe_name("/w/App"), daemon_pipe_name("/w/app"));
  EXPECT_NE(daemon_pipe_name("/w/app"), daemon_pipe_name("/w/app/"));
  EXPECT_EQ(path_key("/w/App"), "/w/App");
  EXPECT_EQ(path_key(fs::path("/w/\xff")), "/w/\xEF\xBF\xBD");
}

TEST(HasGitDir, FindsRealNestedCheckoutsBelowTheStart) {
  TempDir dir;
  fs::create_directories(dir.path() / "nested/.git");
  fs::create_directories(dir.path() / "plain");
  fs::create_directory_symlink(dir.path() / "nested", dir.path() / "link");
  EXPECT_TRUE(has_git_dir(dir.path() / "nested", 1));
  EXPECT_FALSE(has_git_dir(dir.path() / "nested", 0));
  EXPECT_FALSE(has_git_dir(dir.path() / "link", 1));
  EXPECT_FALSE(has_git_dir(dir.path() / "plain", 1));
}

TEST(IndexDbPath, LiesInTheRepositorysZarnFolder) {
  EXPECT_EQ(index_db_path("/r"), fs::path("/r/.zarn/index.db"));
}

}  // namespace
}  // namespace zarn::utils
