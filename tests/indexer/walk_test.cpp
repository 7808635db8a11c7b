#include "indexer/walk.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <set>
#include <string>

#include "base/error.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer::incremental {
namespace {

using testing::GitRepo;
using testing::TempDir;

std::set<std::string> relative_files(const WorkspaceWalk& walk, const fs::path& root) {
  std::set<std::string> files;
  for (const fs::path& file : walk.files) files.insert(file.lexically_relative(root).generic_string());
  return files;
}

// One tree with a case of every rule, and what the walk must make of it.
class WorkspaceWalkTest : public ::testing::Test {
protected:
  void SetUp() override {
    repo.write(".zarn/zarn.toml", "max_file_size_kb = 1\nexclude_patterns = [\"gen/**\"]\n");
    repo.write(".gitignore", "ignored.py\n");
    for (const char* file : {"src/a.py",
                             "Build/b.py",
                             "build/c.py",
                             "sub/node_modules/d.js",
                             "vendor/e.py",
                             ".config/setup.py",
                             "ignored.py",
                             "gen/g.ts",
                             "sub/gen/h.ts",
                             "app.min.ts",
                             "bundle.js",
                             "Foo.MIN.js",
                             "lib-min.js",
                             "app.bundle.js",
                             ".claude/agent.py",
                             ".claudette/x.py",
                             ".claude.bak/x.py",
                             ".Cursor-Old/x.py",
                             "src.orig/x.py",
                             ".zarn.backup/x.py",
                             "nested/.git/HEAD",
                             "nested/n.py",
                             "notes.bak",
                             "vendor/v.erb",
                             "node_modules/m.erb",
                             ".ejs",
                             "src/q.PL"}) {
      repo.write(file, "x = 1\n");
    }
    repo.write("worktree/.git", "gitdir: /elsewhere\n");
    repo.write("worktree/w.py", "x = 1\n");
    repo.write("exact.py", std::string(1024, '#'));
    repo.write("large.py", std::string(1025, '#'));
    for (int i = 0; i < 30; ++i) repo.write("views/v" + std::to_string(i) + ".erb", "<%= x %>");
    fs::create_symlink(repo.path() / "src" / "a.py", repo.path() / "link.py");
    fs::create_symlink(repo.path() / "src", repo.path() / "linked-src");
    fs::create_symlink(outside.write("secret.py", "x = 1\n"), repo.path() / "out.py");
    mkfifo((repo.path() / "pipe.py").c_str(), 0600);
  }

  TempDir outside;
  GitRepo repo;
};

TEST_F(WorkspaceWalkTest, ListsWhatTheRulesLetThroughAndRecordsTheRest) {
  const WorkspaceWalk walk = walk_workspace(repo.path());
  EXPECT_EQ(relative_files(walk, repo.path()),
            (std::set<std::string>{".claude/agent.py", ".claudette/x.py", ".config/setup.py", "Build/b.py",
                                   "app.min.ts", "bundle.js", "exact.py", "link.py", "src/a.py"}));
  EXPECT_EQ(walk.walk_errors, 0u);
  EXPECT_EQ(walk.max_file_size_kb, 1u);

  std::vector<std::string> skipped;
  for (const SkippedFile& s : walk.skipped)
    skipped.push_back(s.path + " " + s.reason + " " + std::to_string(s.size_kb));
  EXPECT_EQ(skipped, (std::vector<std::string>{"Foo.MIN.js minified 0", "app.bundle.js minified 0",
                                               "large.py oversized 1", "lib-min.js minified 0"}));

  EXPECT_EQ(walk.unparsed_counts, (std::map<std::string, uint64_t>{{"erb", 31}, {"pl", 1}}));
  EXPECT_EQ(walk.unparsed_samples.at("erb").size(), kUnparsedSamplesPerExtension);
  EXPECT_EQ(walk.unparsed_samples.at("erb").front(), "vendor/v.erb");
  EXPECT_EQ(walk.unparsed_samples.at("pl"), std::vector<std::string>{"src/q.PL"});
}

TEST_F(WorkspaceWalkTest, PerFileTestAgreesWithTheWalk) {
  for (const char* file : {"src/a.py", "Build/b.py", "link.py", "large.py", "Foo.MIN.js"}) {
    EXPECT_TRUE(is_walkable_file(repo.path(), repo.path() / file)) << file;
  }
  for (const char* file : {"build/c.py", "vendor/e.py", "sub/node_modules/d.js", "ignored.py", "nested/n.py",
                           "worktree/w.py", ".claude.bak/x.py", "linked-src/a.py", "out.py", "pipe.py", "src",
                           "missing.py", "../x.py", ".git/HEAD"}) {
    EXPECT_FALSE(is_walkable_file(repo.path(), repo.path() / file)) << file;
  }
  EXPECT_FALSE(is_walkable_file(repo.path(), outside.path() / "secret.py"));
}

TEST(WorkspaceWalk, IndexesARootThatLiesUnderASkippedFolder) {
  TempDir dir;
  const fs::path root = dir.path() / "build" / "r";
  dir.write("build/r/app.py", "x = 1\n");
  dir.write("build/r/dist/out.py", "x = 1\n");
  EXPECT_EQ(list_workspace_files(root), std::vector<fs::path>{root / "app.py"});
  EXPECT_TRUE(is_walkable_file(root, root / "app.py"));
}

TEST(WorkspaceWalk, RefusesARootItCannotList) {
  TempDir dir;
  try {
    walk_workspace(dir.path() / "missing");
    ADD_FAILURE() << "walked";
  } catch (const Error& e) {
    EXPECT_TRUE(std::string(e.what()).starts_with("workspace root is not readable (")) << e.what();
    EXPECT_FALSE(e.causes().empty());
  }
}

// Relative to `root`, sorted.
std::vector<std::string> listed(const fs::path& root) {
  std::vector<std::string> out;
  for (const fs::path& file : list_workspace_files(root))
    out.push_back(file.lexically_relative(root).string());
  std::sort(out.begin(), out.end());
  return out;
}

// A folder named like build output is a source package when git tracks files in it; dependency folders stay
// out whatever git holds, and ignore rules still win.
TEST(WorkspaceWalk, EntersBuildNamedFoldersThatGitTracks) {
  GitRepo repo;
  for (std::string_view file : {"app.py", "pkg/build/context.go", "cmd/internal/obj/link.go",
                                "src/target/t.py", "node_modules/m/index.js", "ignored/build/x.py"}) {
    repo.write(file, "x = 1\n");
  }
  repo.write(".gitignore", "ignored/\n");
  repo.git({"add", "-f", "ignored/build/x.py"});
  repo.commit("first");
  for (std::string_view file : {"pkg/build/new.go", "build/gen.py", "coverage/c.py", "x/obj/o.py"}) {
    repo.write(file, "x = 1\n");
  }
  const fs::path& root = repo.path();
  EXPECT_EQ(listed(root),
            (std::vector<std::string>{"app.py", "cmd/internal/obj/link.go", "pkg/build/context.go",
                                      "pkg/build/new.go", "src/target/t.py"}));
  EXPECT_EQ(listed(root / "pkg"), (std::vector<std::string>{"build/context.go", "build/new.go"}));
  EXPECT_TRUE(is_walkable_file(root, root / "pkg/build/new.go"));
  EXPECT_FALSE(is_walkable_file(root, root / "build/gen.py"));
  EXPECT_EQ(collect_workspace_files(root, root / "pkg/build").size(), 2u);
  EXPECT_TRUE(collect_workspace_files(root, root / "build").empty());

  fs::remove_all(root / ".git");  // no longer a checkout: every build-named folder is output again
  EXPECT_EQ(listed(root), (std::vector<std::string>{"app.py"}));
}

TEST(HasSkipSegment, SeeksTheSegmentsInTheRelativePathOnly) {
  TempDir dir;  // not a checkout: nothing is tracked
  const utils::BuildFolders build(dir.path());
  EXPECT_TRUE(has_skip_segment("build/a.py", build));
  EXPECT_TRUE(has_skip_segment("x/bin/Debug/a.cs", build));
  EXPECT_TRUE(has_skip_segment("x/node_modules/a.js", build));
  EXPECT_FALSE(has_skip_segment("Build/a.py", build));
  EXPECT_FALSE(has_skip_segment("bin/a.cs", build));
  EXPECT_FALSE(has_skip_segment("building/a.py", build));
  EXPECT_FALSE(has_skip_segment("src/build", build));
}

}  // namespace
}  // namespace zarn::indexer::incremental
