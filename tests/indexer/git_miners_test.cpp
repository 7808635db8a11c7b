// The git miners: reading `git log -z`, change coupling and context lineage, over fixtures and over real
// histories made by git.
#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "indexer/change_coupling.hpp"
#include "indexer/context_lineage.hpp"
#include "indexer/git_history.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"

namespace zarn::indexer {
namespace {

using change_coupling::CoChangePair;
using testing::GitRepo;

constexpr int64_t kFixedAuthorTime = 1704067200;  // the test repository's 2024-01-01T00:00:00Z

GitLogCommit commit_of(std::vector<std::string> files) {
  return {{"hash"}, std::move(files)};
}

// Each piece followed by a NUL, as `git log -z` writes them.
std::string nul_terminated(std::initializer_list<std::string_view> pieces) {
  std::string out;
  for (std::string_view piece : pieces) out.append(piece).push_back('\0');
  return out;
}

std::string numbered(std::string_view stem, int i) {
  return std::string(stem) + std::to_string(i) + ".py";
}

void commit_as(const GitRepo& repo, std::string_view author, std::string_view message) {
  repo.git({"add", "--all"});
  repo.git({"commit", "--quiet", "-m", std::string(message),
            "--author=" + std::string(author) + " <a@zarn.invalid>"});
}

TEST(GitLog, ReadsNulSeparatedCommitsWithTheirFiles) {
  // Two commits with files around one without: its fields are followed directly by the next commit.
  const std::string output = nul_terminated({"", "h1", "Ann|Bee", "100", "\na.py", "dir/b c.py",  //
                                             "", "h2", "Cy", "200",                               //
                                             "", "h3", "Di", "300", "\nc\\d.py"});
  const std::vector<GitLogCommit> commits = parse_git_log(output, 3);
  ASSERT_EQ(commits.size(), 3u);
  EXPECT_EQ(commits[0].header, (std::vector<std::string>{"h1", "Ann|Bee", "100"}));
  EXPECT_EQ(commits[0].files, (std::vector<std::string>{"a.py", "dir/b c.py"}));
  EXPECT_EQ(commits[1].header, (std::vector<std::string>{"h2", "Cy", "200"}));
  EXPECT_TRUE(commits[1].files.empty());
  EXPECT_EQ(commits[2].files, (std::vector<std::string>{"c\\d.py"}));
  EXPECT_TRUE(parse_git_log("", 3).empty());
}

TEST(ChangeCoupling, KeepsPairsFromThreeSharedCommitsAndThirtyPercent) {
  // a and b share 3 commits; b changes in 10 in all (score 0.3, kept), d in 11 (0.27, dropped); e and f share
  // only 2, though nothing else ever touches them.
  std::vector<GitLogCommit> log;
  for (int i = 0; i < 3; ++i) log.push_back(commit_of({"b.py", "a.py", "c.py", "d.py"}));
  for (int i = 0; i < 7; ++i) log.push_back(commit_of({"b.py", "README.md"}));
  for (int i = 0; i < 8; ++i) log.push_back(commit_of({"d.py"}));
  for (int i = 0; i < 2; ++i) log.push_back(commit_of({"e.rs", "f.rs"}));
  log.push_back(commit_of({"README.md", "package.json"}));
  log.push_back(commit_of({}));

  const std::vector<CoChangePair> pairs = change_coupling::couple(log);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].file_a, "a.py");
  EXPECT_EQ(pairs[0].file_b, "c.py");
  EXPECT_DOUBLE_EQ(pairs[0].coupling_score, 1.0);
  EXPECT_EQ(pairs[0].shared_commits, 3);
  EXPECT_EQ(pairs[1].file_a, "a.py");  // printed after b.py, stored first
  EXPECT_EQ(pairs[1].file_b, "b.py");
  EXPECT_DOUBLE_EQ(pairs[1].coupling_score, 0.3);
  EXPECT_EQ(pairs[2].file_a, "b.py");
  EXPECT_EQ(pairs[2].file_b, "c.py");
}

TEST(ChangeCoupling, LargeCommitsCountForFilesButAddNoPairs) {
  std::vector<std::string> many;
  for (int i = 0; i < 51; ++i) many.push_back(numbered("m", i));
  std::vector<GitLogCommit> log(3, commit_of(many));
  EXPECT_TRUE(change_coupling::couple(log).empty());

  // m0 and m1 share 3 small commits, and changed in 6 commits in all with the large ones: 0.5.
  for (int i = 0; i < 3; ++i) log.push_back(commit_of({"m0.py", "m1.py"}));
  const std::vector<CoChangePair> pairs = change_coupling::couple(log);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_DOUBLE_EQ(pairs[0].coupling_score, 0.5);
}

TEST(ChangeCoupling, SourcePathsByExtensionInAnyCaseWithForwardSlashes) {
  std::vector<GitLogCommit> log(3, commit_of({"SRC\\App.TS", "lib/util.Go", "notes.txt"}));
  const std::vector<CoChangePair> pairs = change_coupling::couple(log);
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].file_a, "SRC/App.TS");
  EXPECT_EQ(pairs[0].file_b, "lib/util.Go");

  EXPECT_TRUE(change_coupling::is_coupled_source("x.jsx"));
  EXPECT_FALSE(change_coupling::is_coupled_source("x.tsx.bak"));
}

TEST(ChangeCoupling, EqualScoresComeInPathOrder) {
  std::vector<GitLogCommit> log(3, commit_of({"z.py", "y.py", "x.py"}));
  const std::vector<CoChangePair> pairs = change_coupling::couple(log);
  ASSERT_EQ(pairs.size(), 3u);
  EXPECT_EQ(pairs[0].file_a + " " + pairs[0].file_b, "x.py y.py");
  EXPECT_EQ(pairs[1].file_a + " " + pairs[1].file_b, "x.py z.py");
  EXPECT_EQ(pairs[2].file_a + " " + pairs[2].file_b, "y.py z.py");
}

TEST(ChangeCoupling, MinesARealHistory) {
  GitRepo repo;
  for (int i = 0; i < 3; ++i) {
    repo.write("src/café app.py", "v" + std::to_string(i));
    repo.write("src/b.ts", "v" + std::to_string(i));
    commit_as(repo, "Ann|Bee", "together");
  }
  repo.write("src/b.ts", "alone");
  repo.commit("alone");

  const std::vector<CoChangePair> pairs = change_coupling::mine_change_coupling(repo.path());
  ASSERT_EQ(pairs.size(), 1u);
  EXPECT_EQ(pairs[0].file_a, "src/b.ts");
  EXPECT_EQ(pairs[0].file_b, "src/café app.py");  // as named, neither quoted nor escaped
  EXPECT_DOUBLE_EQ(pairs[0].coupling_score, 0.75);
  EXPECT_EQ(pairs[0].shared_commits, 3);
}

TEST(GitMiners, OutsideARepositoryOrWithoutCommitsFindNothing) {
  testing::TempDir plain;
  EXPECT_TRUE(change_coupling::mine_change_coupling(plain.path()).empty());
  EXPECT_TRUE(context_lineage::mine_context_lineage(plain.path()).empty());

  GitRepo empty;  // git log fails: no commits yet
  EXPECT_TRUE(change_coupling::mine_change_coupling(empty.path()).empty());
  EXPECT_TRUE(context_lineage::mine_context_lineage(empty.path()).empty());
}

TEST(ContextLineage, CountsChurnAndTheNewestAuthor) {
  // Newest first: a.py is in the first and third commits, so it takes the first one's author and time.
  const std::vector<GitLogCommit> log = {{{"h3", "Jane", "300"}, {"a.py", "b\\c.py"}},
                                         {{"h2", "Joe", "200"}, {"b\\c.py"}},
                                         {{"h1", "Ann", "notanumber"}, {"a.py", "b\\c.py", "d.py"}},
                                         {{"h0", "Ann", "50"}, {}}};
  const context_lineage::LineageMap files = context_lineage::lineage_of(log);
  ASSERT_EQ(files.size(), 3u);
  const auto& a = files.at("a.py");
  EXPECT_EQ(a.commit_count, 2);
  EXPECT_DOUBLE_EQ(a.churn_score, 2.0 / 3.0);
  EXPECT_EQ(a.last_author, "Jane");
  EXPECT_EQ(a.last_commit_ts, 300);
  const auto& c = files.at("b/c.py");
  EXPECT_EQ(c.file_path, "b/c.py");
  EXPECT_EQ(c.commit_count, 3);
  EXPECT_DOUBLE_EQ(c.churn_score, 1.0);
  const auto& d = files.at("d.py");
  EXPECT_EQ(d.last_author, "Ann");
  EXPECT_EQ(d.last_commit_ts, 0);
}

TEST(ContextLineage, MinesARealHistoryWithAnAuthorHoldingABar) {
  GitRepo repo;
  repo.write("a.py", "1");
  repo.write("b.py", "1");
  repo.commit("first");
  repo.write("a.py", "2");
  commit_as(repo, "Ann|Bee", "second");
  repo.commit("empty");

  const context_lineage::LineageMap files = context_lineage::mine_context_lineage(repo.path());
  ASSERT_EQ(files.size(), 2u);
  EXPECT_EQ(files.at("a.py").commit_count, 2);
  EXPECT_EQ(files.at("a.py").last_author, "Ann|Bee");
  EXPECT_EQ(files.at("a.py").last_commit_ts, kFixedAuthorTime);
  EXPECT_EQ(files.at("b.py").last_author, "Zarn Test");
  EXPECT_DOUBLE_EQ(files.at("b.py").churn_score, 0.5);
}

TEST(ContextLineage, ALinkedWorktreeIsARepository) {
  GitRepo repo;
  repo.write("a.py", "1");
  repo.commit("first");
  testing::TempDir outside;
  const fs::path worktree = outside.path() / "wt";
  repo.git({"worktree", "add", "--quiet", worktree.string()});
  ASSERT_TRUE(fs::is_regular_file(worktree / ".git"));
  EXPECT_EQ(context_lineage::mine_context_lineage(worktree).size(), 1u);
}

}  // namespace
}  // namespace zarn::indexer
