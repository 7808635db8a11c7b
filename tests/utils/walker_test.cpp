#include "utils/walker/walker.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "base/text.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::utils {
namespace {

using testing::GitRepo;
using testing::TempDir;

const WalkOptions kWorkspaceIgnores{.ignore_files = {".ignore", ".zarn_ignore", ".zarnignore"}};

std::set<std::string> walked_files(const fs::path& root, const WalkOptions& options = kWorkspaceIgnores) {
  std::set<std::string> files;
  walk(
      root, options,
      [&](const WalkEntry& e) {
        if (e.type == platform::FileType::regular) files.insert(e.path);
      },
      [](const Error& e) { ADD_FAILURE() << e.what(); });
  return files;
}

// git's own answer: the files of `paths` (below the repository's top) that it does not ignore.
std::set<std::string> kept_by_git(const GitRepo& repo, const std::vector<std::string>& paths) {
  std::string input;
  for (const std::string& path : paths) input += path + '\0';
  platform::Command command{
      {"git", "check-ignore", "--no-index", "--stdin", "-z"}, repo.path(), GitRepo::environment(), {}};
  platform::ProcessResult result = platform::run(command, {.input = input});
  EXPECT_TRUE(result.exit_code == 0 || result.exit_code == 1) << result.err;
  std::set<std::string> kept(paths.begin(), paths.end());
  for (std::string_view ignored : text::split(result.out, '\0')) kept.erase(std::string(ignored));
  return kept;
}

struct OracleCase {
  const char* name;
  std::vector<std::pair<std::string, std::string>> ignore_files;  // path, content
  std::vector<std::string> files;
  std::string root = "";  // the walk's root below the repository's top
};

TEST(Walker, IgnoresExactlyWhatGitIgnores) {
  const OracleCase cases[] = {
      {"names, anchors, folders, negation",
       {{".gitignore", "*.log\n!keep.log\nbuild/\n/top.txt\ndocs/*.md\n"}},
       {"a.log", "keep.log", "sub/b.log", "sub/keep.log", "build/x.c", "src/build/y.c", "lib/build",
        "top.txt", "sub/top.txt", "docs/a.md", "docs/deep/b.md", "sub/docs/c.md"}},
      {"double stars",
       {{".gitignore", "**/gen/**\nfoo/**/bar\nlogs/**\n**/cache\n"}},
       {"gen/a.c", "x/gen/b.c", "gen.c", "foo/bar", "foo/x/y/bar", "foo/barn", "logs/a", "logs/d/b", "cache",
        "p/q/cache/f", "p/cachet"}},
      {"an ignored folder cannot be re-included below",
       {{".gitignore", "out/\n!out/keep.txt\ntmp/*\n!tmp/keep.txt\n"}},
       {"out/keep.txt", "out/drop.txt", "tmp/keep.txt", "tmp/drop.txt"}},
      {"nested files override their parents",
       {{".gitignore", "*.tmp\nlocal\n"}, {"sub/.gitignore", "!x.tmp\n/only-here\n!local\n"}},
       {"a.tmp", "sub/x.tmp", "sub/y.tmp", "local", "sub/local", "sub/deeper/local", "only-here",
        "sub/only-here", "sub/deeper/only-here"}},
      {"comments, escapes and trailing spaces",
       {{".gitignore", "\\#hash\n\\!bang\ntrail   \nesc\\ \n# comment\n  \n"}},
       {"#hash", "!bang", "trail", "esc ", "comment", "# comment"}},
      {"classes and broken patterns",
       {{".gitignore", "[a-c].txt\n[!x]y.md\n[[:digit:]]*.dat\nfile[.txt\nbad\\\n"}},
       {"a.txt", "d.txt", "zy.md", "xy.md", "1a.dat", "a1.dat", "file[.txt", "bad", "bad\\"}},
      {"braces are ordinary, bytes are characters",
       {{".gitignore", "{a,b}.c\ncaf?\n"}},
       {"{a,b}.c", "a.c", "caf\xC3\xA9", "cafe"}},
      {"stars after a literal start",
       {{".gitignore", "a/b**\nx/***/z\nq*/r\n"}},
       {"a/bx/y", "a/b/c", "a/cb", "x/z", "x/m/n/z", "q1/r", "q1/s/r"}},
      {"line ends and a byte-order mark",
       {{".gitignore",
         "\xEF\xBB\xBF"
         "one\r\ntwo \r\nthree"}},
       {"one", "two", "three", "four"}},
      {"info/exclude and the excludes file, below .gitignore",
       {{".git/info/exclude", "*.ex\n!special.gl\n"},
        {"global-ignore", "*.gl\n!special.ex\n"},
        {".gitignore", "!b.gl\n"}},
       {"a.ex", "a.gl", "b.gl", "special.ex", "special.gl"}},
      {"ignore files above the root",
       {{".gitignore", "sub/gen/\n*.o\n/sub/top.c\n"}, {"sub/.gitignore", "!keep.o\n"}},
       {"sub/a.c", "sub/a.o", "sub/keep.o", "sub/gen/g.c", "sub/top.c", "sub/deep/sub/top.c"},
       "sub"},
  };
  for (const OracleCase& c : cases) {
    SCOPED_TRACE(c.name);
    GitRepo repo;
    for (const auto& [path, content] : c.ignore_files) repo.write(path, content);
    if (c.ignore_files.size() > 1 && c.ignore_files[1].first == "global-ignore") {
      repo.git({"config", "core.excludesFile", (repo.path() / "global-ignore").string()});
    }
    for (const std::string& file : c.files) repo.write(file, "x");

    std::set<std::string> expected;
    const std::string prefix = c.root.empty() ? "" : c.root + "/";
    for (const std::string& kept : kept_by_git(repo, c.files)) expected.insert(kept.substr(prefix.size()));
    const fs::path root = repo.path() / c.root;
    std::set<std::string> walked = walked_files(root);
    for (const auto& [path, content] : c.ignore_files) walked.erase(path.substr(prefix.size()));
    walked.erase("global-ignore");
    EXPECT_EQ(walked, expected);

    for (const std::string& file : c.files) {
      const std::string below = file.substr(prefix.size());
      EXPECT_EQ(walk_entry(root, root / below, kWorkspaceIgnores).has_value(), expected.contains(below))
          << below;
    }
  }
}

TEST(Walker, AppliesTheCustomNamesEverywhereAndAboveGitignore) {
  GitRepo repo;
  repo.write(".gitignore", "*.log\nbuild/\n");
  repo.write(".ignore", "!keep.log\n");
  repo.write(".zarn_ignore", "secret.txt\n!build/\n");
  repo.write("sub/.zarnignore", "!secret.txt\n");
  for (const char* file : {"a.log", "keep.log", "secret.txt", "sub/secret.txt", "build/out.c"})
    repo.write(file, "x");
  EXPECT_EQ(walked_files(repo.path()),
            (std::set<std::string>{".gitignore", ".ignore", ".zarn_ignore", "build/out.c", "keep.log",
                                   "sub/.zarnignore", "sub/secret.txt"}));

  TempDir plain;  // no repository: `.gitignore` means nothing, the custom names still do
  plain.write(".gitignore", "*.py\n");
  plain.write(".ignore", "*.txt\n");
  plain.write("a.py", "x");
  plain.write("a.txt", "x");
  EXPECT_EQ(walked_files(plain.path()), (std::set<std::string>{".gitignore", ".ignore", "a.py"}));
}

TEST(Walker, ReadsTheSharedExcludeOfALinkedWorktree) {
  GitRepo repo;
  repo.write("tracked.c", "x");
  repo.commit("first");
  repo.write(".git/info/exclude", "*.ex\n");
  TempDir place;
  const fs::path worktree = place.path() / "wt";
  repo.git({"worktree", "add", "--quiet", worktree.string()});
  for (const char* file : {"a.ex", "b.c"}) std::ofstream(worktree / file) << "x";
  EXPECT_EQ(walked_files(worktree), (std::set<std::string>{"b.c", "tracked.c"}));
}

TEST(Walker, WalksInByteOrderPrunesAndNeverLeavesTheRoot) {
  TempDir outside;
  outside.write("secret.txt", "x");
  GitRepo repo;
  for (const char* file : {"b/z.c", "a.txt", "a/y.c", "B.c", "skip/x.c", "nested/.git/HEAD", "nested/n.c"}) {
    repo.write(file, "x");
  }
  fs::create_symlink("a", repo.path() / "link-to-folder");
  fs::create_symlink(repo.path() / "a" / "y.c", repo.path() / "link-in");
  fs::create_symlink(outside.path() / "secret.txt", repo.path() / "link-out");
  ASSERT_EQ(mkfifo((repo.path() / "pipe").c_str(), 0600), 0);
  ASSERT_EQ(mkfifo((repo.path() / "a" / ".ignore").c_str(), 0600), 0);  // never opened

  WalkOptions options = kWorkspaceIgnores;
  options.prune = [](const WalkEntry& e) {
    return e.name() == "skip" || (e.is_folder() && e.name() == "nested");
  };
  std::vector<std::string> order;
  std::vector<std::string> with_info;
  walk(
      repo.path(), options,
      [&](const WalkEntry& e) {
        order.push_back(e.path);
        if (e.info) with_info.push_back(e.path);
      },
      [](const Error& e) { ADD_FAILURE() << e.what(); });
  EXPECT_EQ(order, (std::vector<std::string>{"B.c", "a", "a/.ignore", "a/y.c", "a.txt", "b", "b/z.c",
                                             "link-in", "link-out", "link-to-folder", "pipe"}));
  EXPECT_EQ(std::count(with_info.begin(), with_info.end(), "link-out"), 0);
  EXPECT_EQ(std::count(with_info.begin(), with_info.end(), "link-in"), 1);

  EXPECT_FALSE(walk_entry(repo.path(), repo.path() / "link-to-folder" / "y.c", options));
  EXPECT_FALSE(walk_entry(repo.path(), repo.path() / "skip" / "x.c", options));
  EXPECT_FALSE(walk_entry(repo.path(), repo.path() / ".git" / "HEAD", options));
  EXPECT_FALSE(walk_entry(repo.path(), outside.path() / "secret.txt", options));
  EXPECT_FALSE(walk_entry(repo.path(), repo.path() / ".." / "x", options));
  EXPECT_FALSE(walk_entry(repo.path(), repo.path() / "missing.c", options));
  std::optional<WalkEntry> entry = walk_entry(repo.path(), "a/y.c", options);
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->path, "a/y.c");
  EXPECT_EQ(entry->depth, 2u);
  EXPECT_TRUE(entry->info && entry->info->is_regular());
}

TEST(Walker, ReportsAnUnreadableFolderAndGoesOn) {
  if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
  TempDir dir;
  dir.write("closed/a.c", "x");
  dir.write("open/b.c", "x");
  chmod((dir.path() / "closed").c_str(), 0);
  size_t errors = 0;
  std::set<std::string> files;
  walk(
      dir.path(), {}, [&](const WalkEntry& e) { files.insert(e.path); }, [&](const Error&) { ++errors; });
  chmod((dir.path() / "closed").c_str(), 0700);
  EXPECT_EQ(errors, 1u);
  EXPECT_TRUE(files.contains("open/b.c"));
}

TEST(Walker, RefusesARootItCannotList) {
  TempDir dir;
  EXPECT_THROW(walk(
                   dir.path() / "missing", {}, [](const WalkEntry&) {}, [](const Error&) {}),
               Error);
}

}  // namespace
}  // namespace zarn::utils
