// A cloned repository can hold anything git stores: links in `.zarn` that lead out of it, link loops, a
// named pipe among the sources, file names with newlines, bytes that are no UTF-8 or a leading dash, and a
// manifest or workspace file that names paths outside. `init`, `index`, `verify`, the git hooks and the
// daemon must write nothing outside the repository, and wait on nothing.

#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/env_override.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::Contains;
using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ZarnResult;

// Every command here finishes in seconds; one that hangs on a pipe is ended by this and fails.
constexpr auto kCommandLimit = 30s;

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd, .timeout = kCommandLimit});
}

// Every entry under `root` with its kind and bytes, links not followed: what "nothing changed" compares.
std::map<std::string, std::string> snapshot(const fs::path& root) {
  std::map<std::string, std::string> entries;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = fs::relative(it->path(), root).string();
    if (it->is_symlink()) {
      entries[name] = "link " + fs::read_symlink(it->path()).string();
    } else if (it->is_regular_file()) {
      entries[name] = "file " + platform::read_file(it->path()).value_or("");
    } else {
      entries[name] = it->is_directory() ? "folder" : "other";
    }
  }
  return entries;
}

// A folder outside the repository, full of things a link may lead to, that must stay as it was.
class Outside {
public:
  Outside() {
    dir_.write("index.db", "someone else's data\n");
    dir_.write("file", "someone else's file\n");
    dir_.write("x", "named by a poisoned manifest\n");
    fs::create_directory(dir_.path() / "folder");
    before_ = snapshot(dir_.path());
  }
  fs::path operator/(std::string_view name) const { return dir_.path() / name; }
  const fs::path& path() const { return dir_.path(); }
  bool unchanged() const { return snapshot(dir_.path()) == before_; }

private:
  testing::TempDir dir_;
  std::map<std::string, std::string> before_;
};

// A daemon on the repository, stopped and reaped when the test ends.
class Daemon {
public:
  explicit Daemon(const fs::path& root)
      : root_(root),
        child_(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log_dir_.path() / "daemon.log")) {}
  ~Daemon() {
    kill(child_.pid(), SIGTERM);
    try {
      child_.wait(30s);
    } catch (const std::exception&) {
    }
  }
  bool started() {
    for (auto until = std::chrono::steady_clock::now() + 60s; std::chrono::steady_clock::now() < until;) {
      if (log().find("watching for changes") != std::string::npos) return true;
      std::this_thread::sleep_for(50ms);
    }
    return false;
  }
  bool answers() {
    const ZarnResult r = zarn({"daemon-cmd", "status"}, root_);
    return r.status == 0 && r.out.find("running") != std::string::npos;
  }
  std::string log() const { return platform::read_file(log_dir_.path() / "daemon.log").value_or(""); }

private:
  fs::path root_;
  testing::TempDir log_dir_;
  platform::ChildProcess child_;
};

void make_fifo(const fs::path& path) {
  ASSERT_EQ(mkfifo(path.c_str(), 0644), 0) << path;
}

// Sources that no walker, parser or watcher may trip on.
void plant_odd_sources(const GitRepo& repo) {
  repo.write("lib.py", "def helper(x):\n    return x\n");
  repo.write("new\nline.py", "def on_two_lines():\n    return 1\n");
  repo.write("bad\xff\xfename.py", "def not_utf8():\n    return 2\n");
  repo.write("-rf.py", "def leading_dash():\n    return 3\n");
  repo.write("--help.py", "def looks_like_an_option():\n    return 4\n");
  make_fifo(repo.path() / "pipe.py");  // git checks out no pipe, but a tool of the user's may make one
  fs::create_symlink("loop_b", repo.path() / "loop_a");
  fs::create_symlink("loop_a", repo.path() / "loop_b");
  fs::create_directory(repo.path() / "sub");
  fs::create_symlink("..", repo.path() / "sub/up");
  fs::create_symlink("sub", repo.path() / "sub/self");
}

std::vector<std::string> indexed_paths(const fs::path& root) {
  std::vector<std::string> paths;
  for (const std::string& file : testing::read_index(root).files)
    paths.push_back(file.substr(0, file.rfind(' ')));
  return paths;
}

TEST(HostileClone, OddSourcesIndexAndNothingWaitsOnAPipe) {
  GitRepo repo;
  plant_odd_sources(repo);
  const fs::path root = fs::canonical(repo.path());

  for (const auto& args : std::vector<std::vector<std::string>>{{"init"},
                                                                {"index"},
                                                                {"index", "pipe.py"},
                                                                {"index", "--status"},
                                                                {"verify"},
                                                                {"skeleton", "pipe.py"}}) {
    SCOPED_TRACE(args.back());
    const ZarnResult r = zarn(args, root);
    EXPECT_NE(r.status, -1) << "it hung";
    EXPECT_THAT(r.err, ::testing::Not(HasSubstr("Segmentation"))) << r.err;
  }
  const std::vector<std::string> paths = indexed_paths(root);
  EXPECT_THAT(paths, Contains("lib.py"));
  EXPECT_THAT(paths, Contains("new\nline.py"));
  EXPECT_THAT(paths, Contains("-rf.py"));
  EXPECT_THAT(paths, Contains("--help.py"));
  EXPECT_THAT(paths, ::testing::Not(Contains("pipe.py")));

  Daemon daemon(root);
  ASSERT_TRUE(daemon.started()) << daemon.log();
  make_fifo(root / "late_pipe.py");
  repo.write("after.py", "def after_the_pipe():\n    return 5\n");
  bool followed = false;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       !followed && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    try {
      followed = ::testing::Matches(Contains("after.py"))(indexed_paths(root));
    } catch (const std::exception&) {
    }
  }
  EXPECT_TRUE(followed) << "the watcher stopped at the pipe\n" << daemon.log();
  EXPECT_TRUE(daemon.answers()) << daemon.log();
}

// `.zarn` as a clone may bring it: the files the program writes there are links to a file outside, and the
// manifest and workspace file name paths outside.
void plant_links_in_zarn(const GitRepo& repo, const Outside& outside, std::vector<std::string_view> names) {
  fs::create_directories(repo.path() / ".zarn");
  for (std::string_view name : names) fs::create_symlink(outside / "file", repo.path() / ".zarn" / name);
  fs::create_symlink(outside / "index.db", repo.path() / ".zarn/index.db");
  fs::create_symlink(outside / "folder", repo.path() / ".zarn/reports");
  repo.write(".zarn/manifest.json",
             fmt::format(R"({{"indexed_at_commit":"0000000000000000000000000000000000000000",)"
                         R"("file_hashes":{{"../../x":"ab","{}":"cd"}}}})",
                         (outside / "x").string()));
  repo.write(
      ".zarn/workspace.json",
      fmt::format(R"({{"name":"w","repos":[{{"alias":"out","path":"{}"}},{{"alias":"up","path":"../.."}}]}})",
                  outside.path().string()));
}

constexpr std::string_view kDatabaseFiles[] = {"index.db-wal", "index.db-shm", "index.db-journal"};
constexpr std::string_view kRunTimeFiles[] = {"daemon.pid", "daemon.log", "zarn.log",       "healthy",
                                              "mcp.port",   ".gitignore", ".gitattributes", "coverage.json"};

class LinksInZarn : public ::testing::Test {
protected:
  LinksInZarn() {
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.commit("first");
  }
  fs::path root() const { return fs::canonical(repo.path()); }
  Outside outside;
  GitRepo repo;
};

TEST_F(LinksInZarn, ALinkedLockOrDatabaseIsRefusedByName) {
  std::vector<std::string_view> names(std::begin(kRunTimeFiles), std::end(kRunTimeFiles));
  names.insert(names.end(), std::begin(kDatabaseFiles), std::end(kDatabaseFiles));
  names.push_back("index.lock");
  plant_links_in_zarn(repo, outside, names);

  struct Case {
    std::vector<std::string> args;
    std::string_view error;  // empty: it may succeed
  };
  const Case cases[] = {
      {{"index"}, "it is a link"},
      {{"init"}, "it is a link"},
      {{"index", "lib.py"}, "it is a link"},
      {{"daemon", "--workspace", "."}, "it is a link"},
      {{"index", "--status"}, ""},
      {{"verify"}, ""},
      {{"hooks", "install"}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.args.front() + " " + c.args.back());
    const ZarnResult r = zarn(c.args, root());
    EXPECT_NE(r.status, -1) << "it hung";
    if (!c.error.empty()) {
      EXPECT_EQ(r.status, 1);
      EXPECT_THAT(r.err, HasSubstr(c.error));
    }
    EXPECT_TRUE(outside.unchanged());
  }
}

TEST_F(LinksInZarn, TheDaemonReplacesLinkedDatabaseFilesAndIndexes) {
  std::vector<std::string_view> names(std::begin(kRunTimeFiles), std::end(kRunTimeFiles));
  names.insert(names.end(), std::begin(kDatabaseFiles), std::end(kDatabaseFiles));
  plant_links_in_zarn(repo, outside, names);
  {
    Daemon daemon(root());
    ASSERT_TRUE(daemon.started()) << daemon.log();
    EXPECT_THAT(indexed_paths(root()), Contains("lib.py"));
    repo.write("more.py", "def more():\n    return 1\n");
    const testing::EnvOverride core("ZARN_CORE", ZARN_CORE_BINARY);
    repo.commit("second");  // the git hooks that the daemon installed run the real program
    EXPECT_TRUE(daemon.answers()) << daemon.log();
  }
  EXPECT_TRUE(outside.unchanged());
  EXPECT_FALSE(fs::is_symlink(root() / ".zarn/index.db"));
}

// `.zarn` itself a link, as `ln -s ../other/.zarn .zarn` commits it: every command that would keep its index
// there refuses, naming the link and why, and the folder it leads to stays as it was.
TEST(ZarnFolderAsALink, EveryCommandRefusesItAndLeavesTheFolderItLeadsTo) {
  Outside outside;
  GitRepo repo;
  repo.write("lib.py", "def helper(x):\n    return x\n");
  fs::create_symlink(outside.path(), repo.path() / ".zarn");
  repo.commit("first");
  const fs::path root = fs::canonical(repo.path());
  const std::string refusal = "refusing " + (root / ".zarn").string() + ": it is a symbolic link";

  const std::string initialize = R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})"
                                 "\n";
  for (const auto& [args, input] :
       std::vector<std::pair<std::vector<std::string>, std::string>>{{{"init"}, ""},
                                                                     {{"index"}, ""},
                                                                     {{"index", "lib.py"}, ""},
                                                                     {{"daemon", "--workspace", "."}, ""},
                                                                     {{"mcp"}, initialize},
                                                                     {{"search", "helper"}, ""},
                                                                     {{"verify"}, ""},
                                                                     {{"skeleton", "lib.py"}, ""}}) {
    SCOPED_TRACE(args.front() + " " + args.back());
    const ZarnResult r =
        testing::zarn_run({.args = args, .input = input, .cwd = root, .timeout = kCommandLimit});
    EXPECT_NE(r.status, -1) << "it hung";
    EXPECT_THAT(r.err, HasSubstr(refusal)) << r.err;
    EXPECT_THAT(r.err, HasSubstr("zarn keeps its files only in a real .zarn folder inside the repository"));
    EXPECT_TRUE(outside.unchanged());
  }
  EXPECT_TRUE(fs::is_symlink(root / ".zarn")) << "the link is the user's to remove";
}

}  // namespace
}  // namespace zarn
