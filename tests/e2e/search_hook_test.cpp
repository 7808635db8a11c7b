// `zarn-core search-hook` through the real program on an indexed repository: the rewrite it hands the agent
// host, and, run in real bash, that every command of a table leaves the same files behind and ends with the
// same status as written and as the hook would have it run.

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using Tree = std::map<std::string, std::string>;

std::string payload(std::string_view command) {
  return json::compact(Json{{"tool_name", "Bash"}, {"tool_input", {{"command", command}}}});
}

testing::ZarnResult hook(const fs::path& cwd, std::string input) {
  return testing::zarn_run({.args = {"search-hook"}, .input = std::move(input), .cwd = cwd});
}

// The command the hook hands back; none when it leaves the command alone.
std::optional<std::string> rewrite(const fs::path& cwd, std::string_view command) {
  const testing::ZarnResult r = hook(cwd, payload(command));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.err, "");
  if (r.out.empty()) return std::nullopt;
  EXPECT_TRUE(r.out.ends_with("\n"));
  const Json answer = json::parse(r.out);
  return answer.at("hookSpecificOutput").at("updatedInput").at("command").get<std::string>();
}

// Every file outside .git and .zarn, with its content.
Tree files(const fs::path& root) {
  Tree tree;
  for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
    const std::string name = it->path().filename().string();
    if (it->is_directory() && (name == ".git" || name == ".zarn")) {
      it.disable_recursion_pending();
      continue;
    }
    if (it->is_regular_file())
      tree[fs::relative(it->path(), root).string()] = platform::read_file(it->path()).value_or("");
  }
  return tree;
}

struct BashRun {
  int status;
  Tree after;
};

// `command` in real bash, in a fresh copy of `repo`.
BashRun in_bash(const fs::path& repo, const std::string& command) {
  testing::TempDir copy;
  fs::copy(repo, copy.path(), fs::copy_options::recursive | fs::copy_options::copy_symlinks);
  const platform::ProcessResult r = platform::run({.argv = {"bash", "-c", command}, .cwd = copy.path()},
                                                  {.timeout = std::chrono::seconds(60)});
  return {r.exit_code.value_or(-1), files(copy.path())};
}

class SearchHookIndexed : public ::testing::Test {
protected:
  SearchHookIndexed() {
    repo.write("cli.py",
               "def parse_args(argv):\n    return argv\n\ndef main():\n    return parse_args([])\n");
    repo.write("lib/util.py", "def load_config(path):\n    return path\n");
    repo.write("notes.txt", "parse_args is unsorted here\nand load_config too\n");
    const testing::ZarnResult r = testing::zarn_run({.args = {"index"}, .cwd = repo.path()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  testing::GitRepo repo;
  // The build folder's path needs no quoting; the quoting itself is tested with the rewrite's parts.
  const std::string exe = fs::canonical(ZARN_CORE_BINARY).string();
};

TEST_F(SearchHookIndexed, SendsAKnownSymbolToTheIndexFirst) {
  ASSERT_EQ(exe.find_first_not_of("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789._-/"),
            std::string::npos);
  EXPECT_EQ(rewrite(repo.path(), "grep -rn parse_args ."),
            exe + " answer --require-all parse_args || { grep -rn parse_args . ; }");
  EXPECT_EQ(rewrite(repo.path(), "grep -rn \"load_config\" --include=*.py lib | head -5"),
            exe +
                " answer --require-all load_config --ext py --under lib || { grep -rn \"load_config\" "
                "--include=*.py lib | head -5 ; }");
  // The index does not know every name: the search runs as written.
  EXPECT_EQ(rewrite(repo.path(), "grep -rn 'parse_args\\|no_such_name' ."), std::nullopt);
}

TEST_F(SearchHookIndexed, TheRewriteKeepsWhatTheCommandDoesInBash) {
  struct Case {
    std::string command;
    bool rewritten;
  };
  const Case cases[] = {
      {"grep -rn parse_args .", true},
      {"grep -rln parse_args . | sort | uniq -c | head -n 3", true},
      {"egrep -r load_config --include=*.py lib", true},
      {"grep -rn no_such_name .", false},
      {"grep -rl parse_args . | xargs -I{} cp {} {}.bak", false},
      {"grep -rn parse_args . | tee hits.txt", false},
      {"grep -rn parse_args . > hits.txt", false},
      {"grep -rn parse_args . && touch found", false},
      {"grep -rn no_such_name . || touch missing", false},
      {"grep -rn parse_args . & touch started", false},
      {"grep -rn parse_args .\ntouch next", false},
      {"grep -rn parse_args . #note", false},
      {"grep -rn parse_args . | sort -o sorted.txt", false},
      {"grep -rn parse_args . | uniq - unique.txt", false},
      {"grep -rh parse_args . | sort -c", false},
      {"grep -rn parse_args . | wc -l", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> rewritten = rewrite(repo.path(), c.command);
    EXPECT_EQ(rewritten.has_value(), c.rewritten) << c.command;
    const BashRun as_written = in_bash(repo.path(), c.command);
    const BashRun as_run = in_bash(repo.path(), rewritten.value_or(c.command));
    EXPECT_EQ(as_run.status, as_written.status) << c.command;
    EXPECT_EQ(as_run.after, as_written.after) << c.command;
  }
}

TEST_F(SearchHookIndexed, AnythingButAShellSearchIsLeftAlone) {
  const std::string inputs[] = {
      "",
      "junk",
      "[\"Bash\"]",
      R"({"tool_name":"bash","tool_input":{"command":"grep -rn parse_args ."}})",
      R"({"tool_name":"Grep","tool_input":{"command":"grep -rn parse_args ."}})",
      R"({"tool_name":"Bash","tool_input":{"command":7}})",
      R"({"tool_name":"Bash","tool_input":"grep -rn parse_args ."})",
      R"({"tool_name":["Bash"]})",
  };
  for (const std::string& input : inputs) {
    const testing::ZarnResult r = hook(repo.path(), input);
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out + r.err, "") << input;
  }
}

TEST(SearchHook, ARepositoryWithoutAnIndexKeepsTheSearch) {
  testing::GitRepo repo;
  repo.write("cli.py", "def parse_args(argv):\n    return argv\n");
  const testing::ZarnResult r = hook(repo.path(), payload("grep -rn parse_args ."));
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

}  // namespace
}  // namespace zarn
