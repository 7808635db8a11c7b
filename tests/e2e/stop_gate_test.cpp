// The stop gate as the agent host runs it: a payload on standard input, an answer or nothing on standard
// output, and exit code 0 whatever happens.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <thread>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::GitRepo;
using ::testing::HasSubstr;
using testing::ZarnResult;

constexpr std::string_view kProtectedItem =
    "- the task says NOT to modify `a.ts` but this session changed it - revert or justify";

// Its log lies outside the repository, whose watcher would otherwise see every line written.
struct Daemon {
  explicit Daemon(const fs::path& root)
      : child(platform::ChildProcess::spawn(
            platform::Command{{ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root, {}, {}},
            log_dir.path() / "daemon.log")) {}
  ~Daemon() {
    kill(child.pid(), SIGTERM);
    child.wait(20s);
  }
  std::string log() const { return platform::read_file(log_dir.path() / "daemon.log").value_or(""); }
  testing::TempDir log_dir;
  platform::ChildProcess child;
};

class StopGate : public ::testing::Test {
protected:
  StopGate() {
    repo.write(".gitignore", ".zarn/\n");
    repo.write("a.ts", "export const a = 1;\n");
    repo.commit("first");
    repo.write("a.ts", "export const a = 2;\n");
    transcript = outside.write(
        "t.jsonl",
        "{\"type\":\"user\",\"message\":{\"content\":\"<command-name>/clear</command-name>\"}}\n"
        "{\"type\":\"user\",\"message\":{\"content\":\"Do not modify a.ts. Tidy b.\"}}\n");
  }

  ZarnResult gate(std::string input) const {
    return testing::zarn_run({.args = {"stop-gate"},
                              .input = std::move(input),
                              .env = {{"CLAUDE_PROJECT_DIR", root.string()}},
                              .cwd = "/"});
  }
  // Without `session_id` when the session is "unknown".
  std::string payload(std::string_view session) const {
    Json value{{"transcript_path", transcript.string()}};
    if (session != "unknown") value["session_id"] = session;
    return json::compact(value);
  }
  // Blocks with the protected-file item once for the session, then stays silent.
  void expect_one_block(std::string_view session) const {
    const ZarnResult first = gate(payload(session));
    EXPECT_EQ(first.status, 0) << first.err;
    const Json answer = json::parse(first.out);
    EXPECT_EQ(answer["decision"], "block");
    EXPECT_THAT(answer["reason"].get<std::string>(), HasSubstr(kProtectedItem));
    EXPECT_EQ(platform::read_file(root / ".zarn" / ("stop-gate-" + std::string(session) + ".done")), "1");
    const ZarnResult second = gate(payload(session));
    EXPECT_EQ(second.status, 0);
    EXPECT_EQ(second.out, "");
  }

  GitRepo repo;
  testing::TempDir outside;
  fs::path root = fs::canonical(repo.path());
  fs::path transcript;
};

TEST_F(StopGate, AProtectedFileBlocksOnceWithoutADaemon) {
  expect_one_block("s1");
  expect_one_block("unknown");  // every session without an id shares one marker
}

TEST_F(StopGate, AProtectedFileBlocksOnceWithADaemon) {
  Daemon daemon(root);
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(root / ".zarn/healthy") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  ASSERT_TRUE(fs::exists(root / ".zarn/healthy"));
  expect_one_block("s2");
  EXPECT_THAT(daemon.log(), HasSubstr("verify_done")) << "the daemon, not the fallback, answered";
}

// An untouched test of the changed file, as the daemon's check reports it, blocks unless tests are off.
TEST_F(StopGate, AnUntouchedImpactedTestBlocksUnlessTestsAreOff) {
  repo.write("src/math.ts", "export function add(x: number, y: number) {\n  return x + y;\n}\n");
  repo.write("src/math.test.ts",
             "import { add } from './math';\n\ndescribe('add', () => {\n  it('adds', () => { "
             "expect(add(1, 2)).toBe(3); });\n});\n");
  repo.commit("tests");
  repo.write("src/math.ts", "export function add(x: number, y: number) {\n  return y + x;\n}\n");
  Daemon daemon(root);
  const auto until = std::chrono::steady_clock::now() + 20s;
  while (!fs::exists(root / ".zarn/healthy") && std::chrono::steady_clock::now() < until)
    std::this_thread::sleep_for(20ms);
  const auto stop = [&](std::string_view session, std::string_view mode) {
    return testing::zarn_run(
        {.args = {"stop-gate"},
         .input = json::compact(Json{{"session_id", session}}),
         .env = {{"CLAUDE_PROJECT_DIR", root.string()}, {"ZARN_TESTS_GATE", std::string(mode)}}});
  };
  EXPECT_EQ(stop("off", "off").out, "");
  const ZarnResult asked = stop("instruct", "Run");  // any other word than "run" or "off" asks the agent
  EXPECT_THAT(
      asked.out,
      HasSubstr("- `src/math.test.ts` tests code you changed (references add) and was not touched: RUN it"))
      << asked.err;
}

TEST_F(StopGate, SilentWhenTheAgentIsAlreadyContinuing) {
  Json active = json::parse(payload("s3"));
  active["stop_hook_active"] = true;
  EXPECT_EQ(gate(json::compact(active)).out, "");
  EXPECT_FALSE(fs::exists(root / ".zarn/stop-gate-s3.done"));
  active["stop_hook_active"] = "true";
  EXPECT_THAT(gate(json::compact(active)).out, HasSubstr("\"decision\":\"block\""))
      << "only the boolean counts";
}

TEST_F(StopGate, ASessionIdCannotLeaveTheMarkerFolder) {
  expect_one_block(".._.._x");  // what "../../x" is named as
  fs::remove(root / ".zarn/stop-gate-.._.._x.done");
  EXPECT_THAT(json::parse(gate(payload("../../x")).out)["decision"], "block");
  EXPECT_TRUE(fs::exists(root / ".zarn/stop-gate-.._.._x.done"));
  for (const fs::path& place : {root.parent_path().parent_path(), root.parent_path(), root}) {
    for (const auto& entry : fs::directory_iterator(place))
      EXPECT_THAT(entry.path().filename().string(), ::testing::Not(HasSubstr("x.done"))) << place;
  }
}

// A payload can name anything as the transcript: only a regular file is read, so a pipe that no one writes
// and a device that never ends cost nothing, and the gate goes on without the task.
TEST_F(StopGate, ATranscriptThatIsNoRegularFileIsNotRead) {
  const fs::path pipe = outside.path() / "pipe.jsonl";
  ASSERT_EQ(mkfifo(pipe.c_str(), 0600), 0);
  for (const fs::path& named : {pipe, fs::path("/dev/zero")}) {
    const auto started = std::chrono::steady_clock::now();
    const ZarnResult r = testing::zarn_run({.args = {"stop-gate"},
                                            .input = json::compact(Json{{"transcript_path", named.string()}}),
                                            .env = {{"CLAUDE_PROJECT_DIR", root.string()}},
                                            .cwd = "/",
                                            .timeout = 20s});
    EXPECT_EQ(r.status, 0) << named << " " << r.err;
    EXPECT_LT(std::chrono::steady_clock::now() - started, 10s) << named;
  }
}

TEST(StopGateInput, NothingToSayOnBadInputOrAMissingIndex) {
  GitRepo repo;  // no index, no change, so nothing can block
  for (std::string_view input : {"", "junk", "[]", "\xff\xfe", R"({"session_id":5,"transcript_path":7})",
                                 R"({"transcript_path":"/nonexistent"})"}) {
    const ZarnResult r = testing::zarn_run(
        {.args = {"stop-gate", "--workspace", repo.path().string()}, .input = std::string(input)});
    EXPECT_EQ(r.status, 0) << input;
    EXPECT_EQ(r.out, "") << input;
  }
  const ZarnResult gone =
      testing::zarn_run({.args = {"stop-gate", "--workspace", "/nonexistent/x"}, .input = "{}"});
  EXPECT_EQ(gone.status, 0);
  EXPECT_EQ(gone.out, "");
}

}  // namespace
}  // namespace zarn
