// Real git running the installed hooks, which run the real program: after commits, checkouts and merges the
// index holds what a fresh full index of the working tree holds.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "support/env_override.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::EnvOverride;
using testing::fresh_index_of;
using testing::GitRepo;
using testing::IndexContent;
using testing::read_index;
using testing::TempDir;
using testing::ZarnResult;
namespace fs = std::filesystem;

constexpr std::string_view kLib = "def helper(x):\n    return x\n";
constexpr std::string_view kApp = "from lib import helper\n\ndef main():\n    return helper(1)\n";

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

Json manifest(const fs::path& root) {
  return json::parse(platform::read_file(root / ".zarn" / "manifest.json").value_or("null"));
}

// A committed repository, indexed, with the hooks installed; `.zarn` stays out of git.
class IndexUnderGit : public ::testing::Test {
protected:
  IndexUnderGit() {
    repo.write(".gitignore", ".zarn/\n");
    repo.write("lib.py", kLib);
    repo.write("app.py", kApp);
    repo.write("old.py", "def gone():\n    return 0\n");
    repo.write("move me.py", "def travel():\n    return 'far'\n");
    parent = repo.commit("first");
    ZarnResult index = zarn({"index"}, repo.path());
    EXPECT_EQ(index.status, 0) << index.err;
    EXPECT_EQ(zarn({"hooks", "install"}, repo.path()).status, 0);
  }

  // A second commit that edits, adds, deletes and renames.
  void change_everything() const {
    repo.write("lib.py", "def helper(y):\n    return y\n\n\ndef other():\n    return 2\n");
    repo.write("café.py", "def crème():\n    return 'brûlée'\n");
    fs::remove(repo.path() / "old.py");
    fs::create_directories(repo.path() / "sub dir");
    fs::rename(repo.path() / "move me.py", repo.path() / "sub dir" / "moved \"here\".py");
  }

  void expect_index_true(std::string_view after) const {
    EXPECT_EQ(read_index(repo.path()), fresh_index_of(repo.path())) << "after " << after;
  }

  EnvOverride core{"ZARN_CORE", ZARN_CORE_BINARY};
  GitRepo repo;
  std::string parent;
};

TEST_F(IndexUnderGit, ACommitSyncsTheWorkTreeAndRewritesTheManifest) {
  fs::remove(repo.path() / ".zarn" / "manifest.json");
  change_everything();
  repo.commit("second");

  expect_index_true("the commit");
  const Json written = manifest(repo.path());
  // The hook runs before git makes the commit: the manifest names the commit it was made on.
  EXPECT_EQ(written.value("indexed_at_commit", ""), parent);
  std::vector<std::string> hashed;
  for (const auto& [file, hash] : written.at("file_hashes").items()) hashed.push_back(file);
  EXPECT_EQ(hashed, (std::vector<std::string>{"app.py", "café.py", "lib.py", "sub dir/moved \"here\".py"}));
}

TEST_F(IndexUnderGit, CheckoutsAndAMergeLeaveTheIndexTrue) {
  change_everything();
  repo.commit("second");
  expect_index_true("the commit");

  // The commit's manifest names this parent, so git reports no change: the disk decides.
  repo.git({"checkout", "--quiet", parent});
  expect_index_true("checking out the parent");
  EXPECT_FALSE(read_index(repo.path()).files.empty());

  repo.checkout("main");
  expect_index_true("checking out main again");

  repo.git({"checkout", "--quiet", "-b", "feature", parent});
  expect_index_true("a new branch at the parent");
  fs::remove(repo.path() / "app.py");
  repo.write("feature.py", "from lib import helper\n\ndef feature():\n    return helper(3)\n");
  repo.commit("feature");

  repo.checkout("main");
  repo.git({"merge", "--quiet", "--no-edit", "feature"});
  ASSERT_FALSE(fs::exists(repo.path() / "app.py"));
  ASSERT_TRUE(fs::exists(repo.path() / "café.py"));
  expect_index_true("the merge");
}

TEST_F(IndexUnderGit, WithStageManifestTheCommitCarriesTheManifest) {
  repo.write(".gitignore", "");
  repo.write(".zarn/zarn.toml", "stage_manifest = true\n");
  repo.write("lib.py", "def helper(z):\n    return z\n");
  repo.git({"add", "lib.py", ".gitignore"});
  repo.git({"commit", "--quiet", "-m", "only lib"});

  const std::string committed = repo.git({"show", "HEAD:.zarn/manifest.json"});
  EXPECT_EQ(json::parse(committed).value("indexed_at_commit", ""), parent);
  EXPECT_EQ(committed, platform::read_file(repo.path() / ".zarn" / "manifest.json"));
}

TEST(IndexGitModes, OutsideARepositoryTheyChangeNothingAndSucceed) {
  TempDir plain;
  plain.write("a.py", "def a():\n    return 1\n");
  ASSERT_EQ(zarn({"index"}, plain.path()).status, 0);
  const IndexContent before = read_index(plain.path());
  for (std::string_view mode : {"--merge-recover", "--checkout-sync", "--finalize"}) {
    const ZarnResult r = zarn({"index", std::string(mode)}, plain.path());
    EXPECT_EQ(r.status, 0) << mode << ": " << r.err;
  }
  EXPECT_EQ(read_index(plain.path()), before);
}

}  // namespace
}  // namespace zarn
