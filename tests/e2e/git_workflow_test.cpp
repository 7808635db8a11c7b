// Real git running the installed hooks on every road a day's work takes (commit, checkout, merge, rebase,
// amend), with no daemon: after each one `git status` shows only what the user did, and the index holds what
// a fresh full index of the work tree holds.

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "db/graph_db/bookkeeping.hpp"
#include "db/graph_db/graph_db.hpp"
#include "support/env_override.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::EnvOverride;
using testing::fresh_index_of;
using testing::GitRepo;
using testing::read_index;
using testing::ZarnResult;
namespace fs = std::filesystem;

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

// A repository whose `.zarn/manifest.json` is committed with the code, as the hooks' own `.gitignore` and
// `.gitattributes` intend, indexed and with the hooks installed.
class TrackedManifest : public ::testing::Test {
protected:
  TrackedManifest() {
    repo.write("lib.py", "def helper(x):\n    return x\n");
    repo.write("app.py", "from lib import helper\n\ndef main():\n    return helper(1)\n");
    EXPECT_EQ(zarn({"hooks", "install"}, repo.path()).status, 0);
    const ZarnResult index = zarn({"index"}, repo.path());
    EXPECT_EQ(index.status, 0) << index.err;
    repo.commit("first");
    EXPECT_NE(repo.git({"ls-files", ".zarn/manifest.json"}), "");
  }

  // `git status` shows `expected` and the index is a fresh one, after `road`.
  void expect_road(std::string_view road, std::string_view expected = "") const {
    EXPECT_EQ(repo.git({"status", "--porcelain"}), expected) << "after " << road;
    EXPECT_EQ(read_index(repo.path()), fresh_index_of(repo.path())) << "after " << road;
  }

  EnvOverride core{"ZARN_CORE", ZARN_CORE_BINARY};
  GitRepo repo;
};

TEST_F(TrackedManifest, EveryRoadLeavesTheTreeAsTheUserLeftItAndTheIndexTrue) {
  repo.write("lib.py", "def helper(y):\n    return y\n\n\ndef other():\n    return 2\n");
  repo.write("new.py", "def fresh():\n    return 3\n");
  repo.commit("second");
  expect_road("a commit of new symbols");

  // A branch without the manifest: checking it out deletes the file, checking main out brings it back.
  repo.git({"checkout", "--quiet", "-b", "feature"});
  repo.git({"rm", "--quiet", ".zarn/manifest.json"});
  repo.write("app.py", "from lib import other\n\ndef main():\n    return other()\n");
  fs::remove(repo.path() / "new.py");
  repo.commit("feature");
  expect_road("a commit that drops the manifest");
  repo.checkout("main");
  expect_road("checking out a branch that tracks the manifest");
  repo.checkout("feature");
  expect_road("checking out a branch without it");
  repo.checkout("main");

  repo.git({"checkout", "--quiet", "-b", "topic"});
  repo.write("topic.py", "def topic():\n    return 4\n");
  repo.commit("topic");
  repo.checkout("main");
  repo.write("lib.py", "def helper(z):\n    return z\n");
  repo.commit("main moves on");
  repo.git({"merge", "--quiet", "--no-edit", "topic"});
  expect_road("a merge");

  repo.checkout("topic");
  repo.git({"rebase", "--quiet", "main~1"});  // onto a base that already holds lib.py's first change
  repo.git({"rebase", "--quiet", "main"});
  expect_road("a rebase");

  repo.write("topic.py", "def topic():\n    return 5\n\n\ndef amended():\n    return 6\n");
  repo.git({"commit", "--quiet", "-a", "--amend", "--no-edit"});
  expect_road("an amend");

  // Work the commit leaves out stays the user's, and is in the index as it is on disk.
  repo.write("wip.py", "def unfinished():\n    return 7\n");
  repo.write("lib.py", "def helper(w):\n    return w\n");
  repo.git({"commit", "--quiet", "-am", "only lib"});
  expect_road("a commit beside unstaged work", "?? wip.py\n");
}

TEST_F(TrackedManifest, ARecordedCommitGitDoesNotKnowGivesAFullIndex) {
  {
    const db::GraphDb db = db::GraphDb::open(repo.path() / ".zarn" / "index.db");
    db::set_meta(db, "indexed_at_commit", "0123456789abcdef0123456789abcdef01234567");
  }
  repo.git({"checkout", "--quiet", "-b", "elsewhere"});
  repo.write("far.py", "def far():\n    return 8\n");
  repo.commit("far");
  repo.checkout("main");
  expect_road("a checkout from an unknown commit");
}

}  // namespace
}  // namespace zarn
