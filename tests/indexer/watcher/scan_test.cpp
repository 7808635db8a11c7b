#include "indexer/watcher/scan.hpp"

#include <gtest/gtest.h>

#include "support/git_repo.hpp"
#include "support/log_capture.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::watcher {
namespace {

using testing::GitRepo;
using testing::LogCapture;
using testing::TempDir;

// The folders the scan visits, in its order.
std::vector<fs::path> scanned(const fs::path& start, std::span<const fs::path> excluded) {
  std::vector<fs::path> folders;
  visit_watch_dirs(start, excluded, utils::BuildFolders(start),
                   [&](const fs::path& folder) { folders.push_back(folder); });
  return folders;
}

// The scanned folders below `root`, "." for the root itself.
std::vector<std::string> relative(const std::vector<fs::path>& folders, const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& folder : folders) out.push_back(folder.lexically_relative(root).string());
  return out;
}

TEST(VisitWatchDirs, KeepsSourceFoldersOnly) {
  TempDir dir;
  const fs::path& root = dir.path();
  for (std::string_view file :
       {"src/app/a.py", "node_modules/x/i.js", "src/node_modules/y.js", ".github/workflows/ci.yml",
        "src/.cache/c", "src/.private/p", "libs/other/.git", "libs/tree/.git/HEAD", "packages/lib/l.py",
        "packages/lib/deep/d.py", "packages/library/l.py", "vendor/v.go"}) {
    dir.write(file, "x");
  }
  fs::create_directory_symlink(root / "src", root / "linked");
  fs::create_symlink(root / "src/app/a.py", root / "file_link");
  LogCapture logs;
  const std::vector<fs::path> folders = scanned(root, std::vector{root / "packages/lib"});
  ASSERT_FALSE(folders.empty());
  EXPECT_EQ(folders.front(), root);
  std::vector<std::string> found = relative(folders, root);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".", ".github", ".github/workflows", "libs", "packages",
                                             "packages/library", "src", "src/app"}));
  const std::vector<std::string> debug = logs.messages(log::Level::debug);
  for (const std::string& line : {"Watcher: skipping symlink " + (root / "linked").string(),
                                  "Watcher: skipping nested git checkout " + (root / "libs/other").string(),
                                  "Watcher: skipping SKIP_DIR " + (root / "src/.cache").string(),
                                  "Watcher: skipping hidden dir " + (root / "src/.private").string(),
                                  "Watcher: skipping excluded dir " + (root / "packages/lib").string()}) {
    EXPECT_NE(std::find(debug.begin(), debug.end(), line), debug.end()) << line;
  }
  EXPECT_TRUE(scanned(root, std::vector{root}).empty());
}

TEST(VisitWatchDirs, AStartFolderIsKeptWhateverItsName) {
  TempDir dir;
  dir.write(".hidden/new/.inner/x", "x");
  dir.write(".hidden/new/sub/.deeper/y", "y");
  const fs::path start = dir.path() / ".hidden/new";
  EXPECT_EQ(relative(scanned(start, {}), start), (std::vector<std::string>{".", "sub", ".inner"}));
  EXPECT_EQ(scanned(dir.path() / "missing", {}), std::vector<fs::path>{dir.path() / "missing"});
}

// The same rule as the workspace walk: what git tracks under a build-output name is watched.
TEST(VisitWatchDirs, WatchesBuildNamedFoldersThatGitTracks) {
  GitRepo repo;
  repo.write("pkg/build/context.go", "package build\n");
  repo.write("node_modules/m/index.js", "x\n");
  repo.commit("first");
  repo.write("build/out/gen.py", "x\n");
  const fs::path& root = repo.path();
  std::vector<std::string> found = relative(scanned(root, {}), root);
  std::sort(found.begin(), found.end());
  EXPECT_EQ(found, (std::vector<std::string>{".", "pkg", "pkg/build"}));
  const utils::BuildFolders build(root);
  EXPECT_FALSE(is_skip_listed(build, root / "pkg/build"));
  EXPECT_TRUE(is_skip_listed(build, root / "build/out"));
}

TEST(IsSkipListed, JudgesTheComponentsBelowTheRoot) {
  const fs::path root = "/w/repo";
  struct Case {
    std::string_view folder;
    bool skipped;
  };
  const Case cases[] = {
      {"/w/repo", false},
      {"/w/repo/src/feature", false},
      {"/w/repo/.github", false},
      {"/w/repo/src/.hidden", true},
      {"/w/repo/node_modules/pkg", true},
      {"/w/repo/a/build/x", true},
      {"/w/other/src", true},
      {"/w/repo-2/src", true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_skip_listed(utils::BuildFolders(root), c.folder), c.skipped) << c.folder;
}

}  // namespace
}  // namespace zarn::indexer::watcher
