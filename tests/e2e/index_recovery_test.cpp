// Whatever happened to the files, and however the last index ended, the next sync leaves the index holding
// what a fresh full index of the same files holds: after random edits, renames and deletions, committed or
// not, and after a kill in the middle of indexing.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/index_content.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

using testing::fresh_index_of;
using testing::read_index;
using testing::ZarnResult;
namespace fs = std::filesystem;

ZarnResult zarn(std::vector<std::string> args, const fs::path& cwd) {
  return testing::zarn_run({.args = std::move(args), .cwd = cwd});
}

// A module of `functions` functions named after `tag`, each calling the one before it and one of `other`.
std::string module_text(std::string_view tag, int functions, std::string_view other) {
  std::string text = "from " + std::string(other) + " import f_" + std::string(other) + "_0\n\n";
  for (int i = 0; i < functions; ++i) {
    text += "def f_" + std::string(tag) + "_" + std::to_string(i) + "(x):\n";
    text += i == 0 ? "    return f_" + std::string(other) + "_0(x)\n\n"
                   : "    return f_" + std::string(tag) + "_" + std::to_string(i - 1) + "(x) + 1\n\n";
  }
  return text;
}

// Keeps a set of Python modules and changes them at random: edits, new files, deletions and renames, some
// into a sub-folder or a name with a space.
class RandomTree {
public:
  RandomTree(const testing::GitRepo& repo, unsigned seed) : repo_(repo), random_(seed) {
    for (int i = 0; i < 12; ++i) add();
  }

  void change(int operations) {
    for (int i = 0; i < operations; ++i) {
      switch (pick(4)) {
        case 0:
          edit();
          break;
        case 1:
          add();
          break;
        case 2:
          remove();
          break;
        default:
          rename();
          break;
      }
    }
  }

private:
  size_t pick(size_t n) { return std::uniform_int_distribution<size_t>(0, n - 1)(random_); }

  void write(const std::string& path) {
    const std::string tag = "m" + std::to_string(next_tag_++);
    const std::string other = files_.empty() ? tag : fs::path(files_[pick(files_.size())]).stem().string();
    repo_.write(path, module_text(tag, 1 + static_cast<int>(pick(5)), other));
  }
  void add() {
    files_.push_back("mod_" + std::to_string(next_file_++) + ".py");
    write(files_.back());
  }
  void edit() {
    if (!files_.empty()) write(files_[pick(files_.size())]);
  }
  void remove() {
    if (files_.size() < 3) return;
    const size_t at = pick(files_.size());
    fs::remove(repo_.path() / files_[at]);
    files_.erase(files_.begin() + static_cast<std::ptrdiff_t>(at));
  }
  void rename() {
    if (files_.empty()) return;
    std::string& path = files_[pick(files_.size())];
    static constexpr std::string_view kFolders[] = {"", "pkg/", "sub dir/"};
    const std::string to = std::string(kFolders[pick(3)]) + "moved_" + std::to_string(next_file_++) +
                           (pick(2) ? ".py" : " x.py");
    fs::create_directories((repo_.path() / to).parent_path());
    fs::rename(repo_.path() / path, repo_.path() / to);
    path = to;
  }

  const testing::GitRepo& repo_;
  std::mt19937 random_;
  std::vector<std::string> files_;
  int next_file_ = 0;
  int next_tag_ = 0;
};

TEST(IndexAfterChanges, RandomEditsRenamesAndDeletionsSyncToWhatAFreshIndexHolds) {
  testing::GitRepo repo;
  repo.write(".gitignore", ".zarn/\n");
  RandomTree tree(repo, 20261228);
  repo.commit("start");
  ASSERT_EQ(zarn({"index"}, repo.path()).status, 0);
  // Committed changes reach the index through the sync against the last indexed commit, which diffs the
  // two commits; the last round's changes stay in the working tree and reach it through an index run over
  // the existing index.
  for (int round = 0; round < 6; ++round) {
    tree.change(8);
    const bool committed = round < 5;
    if (committed) repo.commit("round " + std::to_string(round));
    std::vector<std::string> sync_args{"index"};
    if (committed) sync_args.push_back("--checkout-sync");
    const ZarnResult sync = zarn(sync_args, repo.path());
    ASSERT_EQ(sync.status, 0) << sync.err;
    ASSERT_EQ(read_index(repo.path()), fresh_index_of(repo.path())) << "round " << round;
  }
}

// Starts an index of `root` and kills it with SIGKILL after `delay`; true when the kill came before the end.
bool kill_index_after(const fs::path& root, std::chrono::milliseconds delay) {
  platform::ChildProcess index = platform::ChildProcess::spawn({{ZARN_CORE_BINARY, "index"}, root});
  std::this_thread::sleep_for(delay);
  ::kill(index.pid(), SIGKILL);
  return index.wait(std::chrono::seconds(30)).signal == SIGKILL;
}

TEST(IndexAfterChanges, AnIndexKilledMidwayIsMadeWholeByTheNext) {
  testing::TempDir root;
  for (int i = 0; i < 800; ++i) {
    root.write("pkg" + std::to_string(i % 30) + "/mod_" + std::to_string(i) + ".py",
               module_text("m" + std::to_string(i), 6, "m" + std::to_string(i == 0 ? 0 : i - 1)));
  }
  int killed = 0;
  for (const auto delay :
       {std::chrono::milliseconds(150), std::chrono::milliseconds(400), std::chrono::milliseconds(900)}) {
    if (!kill_index_after(root.path(), delay)) continue;
    ++killed;
    const ZarnResult next = zarn({"index"}, root.path());
    ASSERT_EQ(next.status, 0) << next.err;
    ASSERT_EQ(read_index(root.path()), fresh_index_of(root.path()))
        << "killed after " << delay.count() << " ms";
    fs::remove_all(root.path() / ".zarn");
  }
  EXPECT_GT(killed, 0) << "every index ended before its kill";
}

}  // namespace
}  // namespace zarn
