// The shell hook as the agent host runs it, and the commands it writes run by real bash: a rewritten command
// must do what the agent's command did, in files, in the shell's state and in its exit status.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using ::testing::HasSubstr;
using ::testing::StartsWith;
using testing::ZarnResult;

// A TypeScript file of three long functions: 186 lines, whose skeleton is a small part of its bytes.
std::string long_module(std::string_view prefix) {
  std::string text;
  for (int f = 0; f < 3; ++f) {
    text += "export function " + std::string(prefix) + std::to_string(f) + "(x: number): number {\n";
    for (int i = 0; i < 60; ++i) text += "  x = x * 3 + " + std::to_string(i) + "; // keep the body long\n";
    text += "  return x;\n}\n";
  }
  return text;
}

std::string exe_prefix() {
  return fs::canonical(ZARN_CORE_BINARY).string();
}

class BashCap : public ::testing::Test {
protected:
  BashCap() {
    repo.write(".gitignore", ".zarn/\n");
    repo.write("big.ts", long_module("top"));
    repo.write("sub/big.ts", long_module("inner"));
    repo.write("a.txt", "needle one\nplain\n");
    repo.write("sub/b.txt", "needle two\n");
    repo.write("env.sh", "A=2\n");
    repo.commit("first");
    const ZarnResult index = testing::zarn_run({.args = {"index"}, .cwd = repo.path()});
    EXPECT_EQ(index.status, 0) << index.err;
  }

  ZarnResult hook(const Json& payload, const fs::path& cwd,
                  std::vector<std::string> args = {"bash-cap"}) const {
    return testing::zarn_run({.args = std::move(args), .input = json::compact(payload), .cwd = cwd});
  }
  // The command that replaces `command`, or none when the hook leaves it alone.
  std::optional<std::string> rewrite(std::string_view command, std::string_view session = "",
                                     const fs::path& cwd = {}) const {
    Json payload{{"tool_name", "Bash"}, {"tool_input", {{"command", command}}}};
    if (!session.empty()) payload["session_id"] = session;
    const ZarnResult r = hook(payload, cwd.empty() ? repo.path() : cwd);
    EXPECT_EQ(r.status, 0) << r.err;
    if (r.out.empty()) return std::nullopt;
    return json::parse(r.out)["hookSpecificOutput"]["updatedInput"]["command"].get<std::string>();
  }
  std::vector<std::string> read_hints() const {
    std::vector<std::string> names;
    if (!fs::exists(repo.path() / ".zarn/read-hints")) return names;
    for (const auto& entry : fs::directory_iterator(repo.path() / ".zarn/read-hints"))
      names.push_back(entry.path().filename().string());
    return names;
  }

  GitRepo repo;
};

// What a run of `command` left behind in a copy of the repository, as the agent's next command sees it.
struct Outcome {
  std::string out;  // the command's output, then its status, folder and variable A
  std::vector<std::pair<std::string, std::string>> files;
  bool operator==(const Outcome&) const = default;
  friend void PrintTo(const Outcome& o, std::ostream* os) {
    *os << o.out;
    for (const auto& [name, content] : o.files) *os << "[" << name << "] " << content.size() << " bytes\n";
  }
};

Outcome run_in_copy(const fs::path& repo, std::string_view command) {
  testing::TempDir scratch;
  const fs::path copy = scratch.path() / "r";
  fs::copy(repo, copy, fs::copy_options::recursive);
  const std::string script = std::string(command) + "\nst=$?; wait; echo \"status=$st\"; echo \"pwd=${PWD#" +
                             copy.string() + "}\"; echo \"A=$A\"";
  const platform::ProcessResult result =
      platform::run(platform::Command{{"bash", "-c", script}, copy, testing::GitRepo::environment(), {}}, {});
  Outcome outcome{.out = result.out};
  for (const auto& entry : fs::recursive_directory_iterator(copy)) {
    const std::string name = entry.path().lexically_relative(copy).generic_string();
    if (name.starts_with(".git") || name.starts_with(".zarn") || !entry.is_regular_file()) continue;
    outcome.files.emplace_back(name, platform::read_file(entry.path()).value_or(""));
  }
  std::sort(outcome.files.begin(), outcome.files.end());
  return outcome;
}

TEST_F(BashCap, RewrittenCommandsDoWhatTheOriginalsDid) {
  struct Case {
    std::string_view command;
    bool rewritten;
  };
  const Case cases[] = {
      {"ls", true},
      {"grep -n needle a.txt sub/b.txt", true},
      {"grep -n absent a.txt", true},  // status 1
      {"ls nonexistent", true},        // status 2
      {"sed -i s/needle/pin/ a.txt && git status --short", true},
      {"ls nonexistent | cat", true},  // the pipeline's status is its last stage's
      {"timeout 30 grep -c needle a.txt; ls sub", true},
      {"cd sub", false},
      {"cd sub && grep -n needle b.txt", false},
      {"cd sub && cat big.ts", false},  // a relative file after a cd
      {"export A=1", false},
      {"source env.sh", false},
      {". env.sh && ls", false},
      {"ls ;", false},
      {"ls &", false},
      {"ls sub & rm a.txt", false},
      {"ls # the listing", false},
      {"grep -n needle a.txt # where", false},
  };
  for (const Case& c : cases) {
    const std::optional<std::string> rewritten = rewrite(c.command);
    EXPECT_EQ(rewritten.has_value(), c.rewritten) << c.command << " -> " << rewritten.value_or("");
    const Outcome as_written = run_in_copy(repo.path(), c.command);
    EXPECT_EQ(run_in_copy(repo.path(), rewritten.value_or(std::string(c.command))), as_written) << c.command;
  }
  EXPECT_EQ(rewrite("ls -la"), "( set -o pipefail; { ls -la ; } | " + exe_prefix() + " cap --tokens 400 )");
}

TEST_F(BashCap, AWholeReadBecomesTheSkeletonOncePerSession) {
  const std::string exe = exe_prefix();
  EXPECT_EQ(rewrite("cat big.ts", "s1"), exe + " skeleton big.ts");
  EXPECT_THAT(read_hints(), ::testing::ElementsAre(StartsWith("s1-")));
  EXPECT_EQ(rewrite("cat big.ts", "s1"), std::nullopt) << "a second read wants the body";
  EXPECT_EQ(rewrite("cat big.ts", "other"), exe + " skeleton big.ts");

  // Without a session every read qualifies and nothing is remembered.
  EXPECT_EQ(rewrite(" cat big.ts  &&  less -n sub/big.ts"),
            " " + exe + " skeleton big.ts  &&  " + exe + " skeleton sub/big.ts");
  EXPECT_EQ(read_hints().size(), 2u);

  // A file the agent edited is read whole, through cap.
  const std::vector<std::string> hints = read_hints();
  const auto s1 =
      std::find_if(hints.begin(), hints.end(), [](const std::string& n) { return n.starts_with("s1-"); });
  ASSERT_NE(s1, hints.end());
  const std::string big_ts_hash = s1->substr(3);
  fs::create_directories(repo.path() / ".zarn/edit-hints");
  std::ofstream(repo.path() / ".zarn/edit-hints" / ("s2-" + big_ts_hash)).flush();
  EXPECT_EQ(rewrite("cat big.ts", "s2"),
            "( set -o pipefail; { cat big.ts ; } | " + exe + " cap --tokens 400 )");
}

TEST_F(BashCap, ARelativeFileIsTakenFromTheCurrentFolder) {
  const std::optional<std::string> rewritten = rewrite("cat big.ts", "s3", repo.path() / "sub");
  ASSERT_TRUE(rewritten);
  const platform::ProcessResult shown =
      platform::run(platform::Command{{"bash", "-c", *rewritten}, repo.path() / "sub", {}, {}}, {});
  EXPECT_EQ(shown.exit_code, 0);
  EXPECT_THAT(shown.out, HasSubstr("inner0"));
  EXPECT_THAT(shown.out, ::testing::Not(HasSubstr("top0")));
  // The marker names the file by its path in the repository, as the read hook does.
  EXPECT_EQ(rewrite("cat sub/big.ts", "s3"), std::nullopt);
}

TEST_F(BashCap, AnswersInTheShapeOfTheProtocol) {
  const Json payload{{"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}, {"description", "list"}}}};
  const std::string command = "( set -o pipefail; { ls ; } | " + exe_prefix() + " cap --tokens ";
  const ZarnResult cursor = hook(payload, repo.path(), {"bash-cap", "--protocol", "cursor"});
  EXPECT_EQ(cursor.out, json::compact(Json{{"permission", "allow"},
                                           {"updated_input", {{"command", command + "400 )"}}}}) +
                            "\n");
  // The budget is any unsigned decimal number of 64 bits; anything else is the default.
  for (const auto& [value, tokens] : std::vector<std::pair<std::string, std::string>>{
           {"+1200", "1200"}, {"00000000000000001200", "1200"}, {"12x", "400"}, {"", "400"}}) {
    const ZarnResult budget = testing::zarn_run({.args = {"bash-cap"},
                                                 .input = json::compact(payload),
                                                 .env = {{"ZARN_CAP_TOKENS", value}},
                                                 .cwd = repo.path()});
    EXPECT_THAT(budget.out, HasSubstr("cap --tokens " + tokens + " )\"}}}\n")) << value;
  }
}

TEST_F(BashCap, ASessionIdCannotLeaveTheMarkerFolder) {
  EXPECT_TRUE(rewrite("cat big.ts", "../../x"));
  EXPECT_THAT(read_hints(), ::testing::ElementsAre(StartsWith(".._.._x-")));
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn/x"));
  EXPECT_FALSE(fs::exists(repo.path() / "x"));
  EXPECT_EQ(rewrite("cat big.ts", "../../x"), std::nullopt);
}

TEST_F(BashCap, AMarkerFolderThatIsALinkIsNotWrittenThrough) {
  testing::TempDir outside;
  fs::create_directories(repo.path() / ".zarn");
  fs::create_symlink(outside.path(), repo.path() / ".zarn/read-hints");
  EXPECT_TRUE(rewrite("cat big.ts", "s4"));
  EXPECT_TRUE(fs::is_empty(outside.path()));
}

// The context gate reads the transcript the payload names only when it is a regular file: a pipe or a
// device is passed over at once, and the command is rewritten as without one.
TEST_F(BashCap, ATranscriptThatIsNoRegularFileIsNotRead) {
  testing::TempDir outside;
  const fs::path pipe = outside.path() / "t.jsonl";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const fs::path& named : {pipe, fs::path("/dev/zero")}) {
    const Json payload{
        {"tool_name", "Bash"}, {"tool_input", {{"command", "ls"}}}, {"transcript_path", named.string()}};
    const ZarnResult r = testing::zarn_run(
        {.args = {"bash-cap"}, .input = json::compact(payload), .cwd = repo.path(), .timeout = 20s});
    EXPECT_EQ(r.status, 0) << named << " " << r.err;
    EXPECT_THAT(r.out, HasSubstr("cap --tokens 400")) << named;
  }
}

TEST(BashCapInput, NothingToSayOnBadInputOrAMissingIndex) {
  GitRepo repo;  // no index
  repo.write("big.ts", long_module("f"));
  for (std::string_view input :
       {"", "junk", "[]", "\xff", R"({"tool_name":"bash","tool_input":{"command":"ls"}})",
        R"({"tool_name":"Read","tool_input":{"command":"ls"}})", R"({"tool_name":"Bash","tool_input":"ls"})",
        R"({"tool_name":"Bash","tool_input":{"command":5}})",
        R"({"tool_name":"Bash","tool_input":{"command":""}})",
        R"({"tool_name":"Bash","tool_input":{"command":"less big.ts"},"session_id":7})",
        R"({"tool_name":"Bash","tool_input":{"command":"zarn-core cap --tokens 5"}})"}) {
    const ZarnResult r =
        testing::zarn_run({.args = {"bash-cap"}, .input = std::string(input), .cwd = repo.path()});
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out, "") << input;
  }
  EXPECT_FALSE(fs::exists(repo.path() / ".zarn"));
}

}  // namespace
}  // namespace zarn
