// What installing does beside the hooks: `.zarn/.gitignore`, and the note about another hooks folder.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/text.hpp"
#include "db/graph_db/graph_swap.hpp"
#include "git/hook_installer.hpp"
#include "support/git_repo.hpp"
#include "support/log_capture.hpp"
#include "utils/read_file.hpp"

namespace zarn::git::hook_installer {
namespace {

using ::testing::ElementsAre;
using testing::GitRepo;
using ::testing::HasSubstr;
using testing::LogCapture;

constexpr std::string_view kAllEntries =
    "index.db\nindex.db-wal\nindex.db-shm\nindex.db-journal\nindex.db.*\nindex.lock\nzarn.log*\n"
    "daemon.log*\ndaemon.sock\ndaemon.pid\ndaemon.pipe\nmcp.port\nhealthy\nstart-blocked\n"
    "stop-gate-*.done\nidle-gate-*.done\ntask-*.txt\ncoverage.json\nedit-hints/\nsearch-hints/\nread-hints/\n"
    "parent_workspace.json\ntoken-savings-report.md\nzarn-report.md\ndaemon-job-warning\nmcp.token\n"
    "backups/\n*.tmp-*\n";

class ZarnGitignoreTest : public ::testing::Test {
protected:
  // Installs over `existing` (none: no file) and returns the file and the installer's gitignore messages.
  std::pair<std::string, std::vector<std::string>> install_over(std::optional<std::string> existing) {
    if (existing) repo_.write(".zarn/.gitignore", *existing);
    LogCapture logs;
    install_hooks(hook_paths(repo_.path()));
    std::vector<std::string> messages;
    for (const std::string& m : logs.messages(log::Level::info)) {
      if (m.find(".zarn/.gitignore") != std::string::npos) messages.push_back(m);
    }
    const fs::path path = repo_.path() / ".zarn/.gitignore";
    return {fs::exists(path) ? utils::read_file(path) : "(none)", messages};
  }

  GitRepo repo_;
};

TEST_F(ZarnGitignoreTest, AnExistingFileKeepsItsLinesAndGainsWhatItLacks) {
  // Without "index.db" at all: appended to, not overwritten.
  auto [text, logs] = install_over("secrets.txt\n");
  EXPECT_EQ(text, "secrets.txt\n" + std::string(kAllEntries));
  EXPECT_THAT(logs, ElementsAre("Updated .zarn/.gitignore (28 entr(ies) added)"));
}

TEST_F(ZarnGitignoreTest, OldLogEntriesAreMigrated) {
  auto [text, logs] = install_over("index.db\ndaemon.log");
  EXPECT_THAT(text, ::testing::StartsWith("index.db\ndaemon.log*\nindex.db-wal\n"));
  EXPECT_THAT(logs, ElementsAre("Updated .zarn/.gitignore (26 entr(ies) added)"));
}

TEST_F(ZarnGitignoreTest, ACompleteFileIsLeftAsItIsUnlessAnEntryIsMissing) {
  std::string crlf = "# mine\r\n";
  for (std::string_view line : text::split(kAllEntries, '\n')) {
    if (!line.empty()) (crlf += line) += "\r\n";
  }
  auto [kept, none] = install_over(crlf);
  EXPECT_EQ(kept, crlf);
  EXPECT_TRUE(none.empty());

  auto [rewritten, logs] = install_over(text::replace_all(crlf, "zarn.log*\r\n", ""));
  EXPECT_EQ(rewritten,
            text::replace_all(text::replace_all(crlf, "zarn.log*\r\n", ""), "\r\n", "\n") + "zarn.log*\n");
  EXPECT_THAT(logs, ElementsAre("Updated .zarn/.gitignore (1 entr(ies) added)"));
}

TEST_F(ZarnGitignoreTest, SkippedOnlyWhenGitIgnoresTheZarnFolderItself) {
  repo_.write(".gitignore", "*.db\n.zarn/index.db\n");
  EXPECT_EQ(install_over(std::nullopt).first.substr(0, 9), "# zarn - ");
  fs::remove(repo_.path() / ".zarn/.gitignore");
  repo_.write(".gitignore", "build/\n.zarn/  \n");
  EXPECT_EQ(install_over(std::nullopt).first, "(none)");
  repo_.write(".gitignore", "");
  repo_.write(".git/info/exclude", "/.zarn\n");
  EXPECT_EQ(install_over(std::nullopt).first, "(none)");
}

// What `git add --all` would take from `.zarn` while zarn works there: only the files to commit. The
// index being built beside the live one and a damaged one moved aside hold the memory as the index does,
// and a file being written whole exists for a moment under its temporary name.
TEST_F(ZarnGitignoreTest, GitSeesOnlyTheFilesToCommit) {
  install_over(std::nullopt);
  const fs::path index = repo_.path() / ".zarn/index.db";
  for (std::string_view name : {"index.db", "index.db-wal"}) repo_.write(".zarn/" + std::string(name), "x");
  db::move_damaged_aside(index, "20261230T010203Z");
  const std::string building = db::building_path(index).filename().native();
  for (const std::string& name : std::vector<std::string>{
           "index.db", "index.db-wal", "index.db-shm", "index.db-journal", building, building + "-wal",
           "coverage.json", "coverage.json.tmp-0123456789ab", "manifest.json.tmp-0123456789ab", "daemon.log",
           "manifest.json", "zarn.toml"}) {
    repo_.write(".zarn/" + name, "x");
  }
  EXPECT_EQ(repo_.git({"status", "--porcelain", "--untracked-files=all"}),
            "?? .zarn/.gitattributes\n?? .zarn/.gitignore\n?? .zarn/manifest.json\n?? .zarn/zarn.toml\n");
}

TEST(CustomHooksPath, NamesOnlyAFolderOtherThanTheDefault) {
  GitRepo repo;
  EXPECT_EQ(custom_hooks_path(repo.path()), std::nullopt);
  for (const std::string& same : {std::string(".git/hooks"), (repo.path() / ".git/hooks/").string()}) {
    repo.git({"config", "core.hooksPath", same});
    EXPECT_EQ(custom_hooks_path(repo.path()), std::nullopt) << same;
  }
  repo.git({"config", "core.hooksPath", ".husky"});
  EXPECT_EQ(custom_hooks_path(repo.path()), repo.path() / ".husky");
  repo.git({"config", "core.hooksPath", "/opt/hooks"});
  EXPECT_EQ(custom_hooks_path(repo.path()), fs::path("/opt/hooks"));
  EXPECT_EQ(custom_hooks_path(repo.path() / "no-such-folder"), std::nullopt);
}

}  // namespace
}  // namespace zarn::git::hook_installer
