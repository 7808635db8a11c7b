// `prompt-hint` and `session-context` through the real program against a stand-in daemon at the
// workspace's socket: what reaches the agent, the one diagnostic line of each silent path, the deadline,
// and exit status 0 with nothing on standard output for every input that is no usable event.

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "main/commands/fake_daemon.hpp"
#include "platform/local_socket.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using main::testing::FakeDaemon;
using testing::ZarnResult;

std::string response(std::string_view result) {
  return "{\"type\":\"response\",\"result\":" + std::string(result) + "}";
}

class ContextHooks : public ::testing::Test {
protected:
  ZarnResult run(std::vector<std::string> args, std::string input,
                 std::vector<std::pair<std::string, std::string>> env = {}) {
    return testing::zarn_run({.args = std::move(args), .input = std::move(input), .env = std::move(env)});
  }
  ZarnResult prompt(std::string input, std::vector<std::pair<std::string, std::string>> env = {}) {
    return run({"prompt-hint", "--workspace", workspace.path().string()}, std::move(input), std::move(env));
  }
  ZarnResult session(std::string input) {
    return run({"session-context", "--workspace", workspace.path().string()}, std::move(input));
  }
  testing::TempDir workspace;
  const fs::path pipe = utils::daemon_pipe_name(fs::canonical(workspace.path()));
  const std::string kAsked =
      R"({"prompt":"where is parse_args handled","session_id":"s-1","hook_event_name":"x"})";
};

TEST_F(ContextHooks, PromptHintInjectsTheDaemonsHintOrSaysWhyNot) {
  {
    FakeDaemon daemon(pipe, response(R"({"hint":"look at cli.py \"1-2\"","reason":null})"));
    const ZarnResult r = prompt(kAsked);
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(
        r.out,
        "{\"hookSpecificOutput\":{\"additionalContext\":\"look at cli.py \\\"1-2\\\"\",\"hookEventName\":"
        "\"UserPromptSubmit\"}}\n");
    EXPECT_EQ(r.err, "");
  }
  const std::pair<std::string, std::string> silent[] = {
      {response(R"({"hint":"","reason":"x"})"), "classified as no-injection (empty hint)"},
      {response(R"({"hint":null,"reason":"cold index"})"), "no injection this turn — cold index"},
      {response(R"({"hint":7})"), "no injection this turn (daemon gave no reason)"},
      {response("null"), "no injection this turn (daemon gave no reason)"},
      {R"({"type":"error","message":"boom"})", "daemon at " + pipe.string() + " did not answer (boom)"},
  };
  for (const auto& [reply, line] : silent) {
    FakeDaemon daemon(pipe, reply);
    const ZarnResult r = prompt(kAsked);
    EXPECT_EQ(r.status, 0) << reply;
    EXPECT_EQ(r.out, "") << reply;
    EXPECT_TRUE(r.err.starts_with("zarn prompt-hint: " + line)) << r.err;
    EXPECT_TRUE(r.err.ends_with("\n") && r.err.find('\n') == r.err.size() - 1) << r.err;
  }
}

TEST_F(ContextHooks, PromptHintGivesUpAtItsBudgetOrAtOnceWithoutADaemon) {
  ZarnResult r = prompt(kAsked);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            "zarn prompt-hint: daemon at " + pipe.string() +
                " did not answer (Cannot connect to daemon. Is it running?) — no injection this turn\n");

  // A daemon that takes the connection and never answers.
  const platform::Fd silent = platform::listen_local(pipe);
  const auto started = std::chrono::steady_clock::now();
  r = prompt(kAsked, {{"ZARN_HINT_BUDGET_MS", " 1200 "}});
  const auto waited = std::chrono::steady_clock::now() - started;
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "zarn prompt-hint: daemon at " + pipe.string() +
                       " timed out after 1.2s — no injection this turn\n");
  EXPECT_GE(waited, 1200ms);
  EXPECT_LT(waited, 4s);
  fs::remove(pipe);
}

TEST_F(ContextHooks, PromptHintAsksTheFlagsWorkspaceBeforeTheProjects) {
  FakeDaemon daemon(pipe, response(R"({"hint":"h"})"));
  testing::TempDir elsewhere;
  const std::vector<std::pair<std::string, std::string>> project{{"CLAUDE_PROJECT_DIR", workspace.path()}};
  ZarnResult r =
      testing::zarn_run({.args = {"prompt-hint"}, .input = kAsked, .env = project, .cwd = elsewhere.path()});
  EXPECT_NE(r.out.find("\"additionalContext\":\"h\""), std::string::npos) << r.err;
  r = testing::zarn_run(
      {.args = {"prompt-hint", "--workspace", elsewhere.path().string()}, .input = kAsked, .env = project});
  EXPECT_EQ(r.out, "");
  EXPECT_NE(r.err.find("did not answer"), std::string::npos);
}

TEST_F(ContextHooks, SessionContextRemindsOnlyResumedAndCompactedSessions) {
  FakeDaemon daemon(pipe, response(R"({"total_files":2,"total_nodes":7,"status":"ready"})"));
  for (std::string_view source : {"resume", "compact"}) {
    const ZarnResult r = session("{\"source\":\"" + std::string(source) + "\"}");
    EXPECT_EQ(r.status, 0);
    EXPECT_TRUE(
        r.out.starts_with("{\"hookSpecificOutput\":{\"additionalContext\":\"zarn context restored after " +
                          std::string(source) +
                          ": the local zarn daemon is serving this workspace (2 files / 7 indexed symbols)."))
        << r.out;
    EXPECT_TRUE(r.out.ends_with("tests to run.\",\"hookEventName\":\"SessionStart\"}}\n")) << r.out;
    EXPECT_EQ(r.err, "");
  }
  for (std::string_view input :
       {R"({"source":"startup"})", R"({"source":"clear"})", R"({"source":"Resume"})", "{}"}) {
    const ZarnResult r = session(std::string(input));
    EXPECT_EQ(r.status, 0);
    EXPECT_EQ(r.out, "") << input;
    EXPECT_EQ(r.err, "");
  }
}

TEST_F(ContextHooks, SessionContextIsSilentForAnEmptyIndexAndWithoutADaemon) {
  {
    FakeDaemon daemon(pipe, response(R"({"total_files":2,"total_nodes":0})"));
    EXPECT_EQ(session(R"({"source":"resume"})").out, "");
  }
  const ZarnResult r = session(R"({"source":"resume"})");
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err, "");
}

TEST_F(ContextHooks, EveryInputThatIsNoUsableEventEndsSilentlyWithZero) {
  FakeDaemon daemon(pipe, response(R"({"hint":"h","total_files":1,"total_nodes":1})"));
  // Cut at 64 KiB, the rest of this event is never read: what was read is no JSON.
  const std::string oversized = R"({"source":"resume","prompt":")" + std::string(70000, 'x') + "\"}";
  const std::string inputs[] = {"",
                                "junk",
                                "[1,2]",
                                R"({"prompt":5,"source":5,"session_id":[]})",
                                R"({"prompt":" \n\t\u3000 ","source":"resume "})",
                                "{\"prompt\":\"\xff\xfe\"}",
                                oversized};
  for (const std::string& input : inputs) {
    for (const char* hook : {"prompt-hint", "session-context"}) {
      const ZarnResult r = run({hook, "--workspace", workspace.path().string()}, input);
      EXPECT_EQ(r.status, 0) << hook << " " << input.substr(0, 40);
      EXPECT_EQ(r.out, "") << hook << " " << input.substr(0, 40);
      EXPECT_EQ(r.err, "") << hook << " " << input.substr(0, 40);
    }
  }
  // A workspace that does not exist.
  const ZarnResult r = run({"prompt-hint", "--workspace", (workspace.path() / "gone").string()}, kAsked);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out + r.err, "");
}

// The whole road of both events, through a real daemon serving an indexed repository.
TEST(ContextHooksWithADaemon, BothHooksAnswerFromTheDaemonsIndex) {
  testing::GitRepo repo;
  repo.write("cli.py", "def parse_args(argv):\n    return argv\n\ndef main():\n    return parse_args([])\n");
  const fs::path root = fs::canonical(repo.path());
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = root}).status, 0);
  repo.write(".zarn/zarn.toml", "holdback_pct = 0\n");  // no prompt is held out for measurement
  testing::TempDir logs;
  platform::ChildProcess daemon = platform::ChildProcess::spawn(
      platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
      logs.path() / "daemon.log");
  for (auto until = std::chrono::steady_clock::now() + 20s;
       !fs::exists(root / ".zarn/healthy") && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(root / ".zarn/healthy"));

  ZarnResult r = testing::zarn_run({.args = {"session-context"},
                                    .input = R"({"source":"compact"})",
                                    .env = {{"CLAUDE_PROJECT_DIR", root}}});
  EXPECT_EQ(r.status, 0);
  EXPECT_TRUE(
      r.out.starts_with("{\"hookSpecificOutput\":{\"additionalContext\":\"zarn context restored after "
                        "compact: the local zarn daemon is serving this workspace (1 files / "))
      << r.out << r.err;

  r = testing::zarn_run({.args = {"prompt-hint", "--workspace", root.string()},
                         .input =
                             R"({"prompt":"where is parse_args defined and who calls it","session_id":"s-9",)"
                             R"("hook_event_name":"UserPromptSubmit"})"});
  EXPECT_EQ(r.status, 0);
  EXPECT_NE(r.out.find("cli.py"), std::string::npos) << r.out << r.err;
  EXPECT_TRUE(r.out.ends_with("\"hookEventName\":\"UserPromptSubmit\"}}\n")) << r.out;

  ASSERT_EQ(kill(daemon.pid(), SIGTERM), 0);
  EXPECT_EQ(daemon.wait(20s).exit_code, 0);
}

}  // namespace
}  // namespace zarn
