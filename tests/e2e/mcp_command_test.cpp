// `zarn-core mcp` through the real program: the lines it answers in embedded mode over a small indexed
// repository, how it ends on bad input, and the folders and options it refuses before reading anything.

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "db/graph_db/stats.hpp"
#include "platform/file_lock.hpp"
#include "platform/line_reader.hpp"
#include "platform/process.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;
using testing::ZarnResult;

std::vector<Json> replies(const ZarnResult& r) {
  std::vector<Json> lines;
  for (std::string_view line : text::split(r.out, '\n')) {
    if (!line.empty()) lines.push_back(json::parse(line));
  }
  return lines;
}

class McpCommand : public ::testing::Test {
protected:
  McpCommand() {
    repo.write("src/auth.py", "def validate_token(token):\n    return len(token) >= 16\n");
    const ZarnResult r = testing::zarn_run({.args = {"index"}, .cwd = repo.path()});
    EXPECT_EQ(r.status, 0) << r.err;
  }
  ZarnResult mcp(std::string input, std::vector<std::string> args = {}) const {
    args.insert(args.begin(), "mcp");
    return testing::zarn_run({.args = std::move(args), .input = std::move(input), .cwd = repo.path()});
  }
  testing::GitRepo repo;
};

TEST_F(McpCommand, AnswersEachRequestInOrderAndNeverANotification) {
  const ZarnResult r =
      mcp("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"initialize\",\"params\":{}}\r\n"
          "{\"jsonrpc\":\"2.0\",\"method\":\"notifications/initialized\"}\n"
          "\n"
          "nope\n"
          "{\"jsonrpc\":\"2.0\",\"id\":\"p\",\"method\":\"ping\"}\n"
          "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"tools/list\"}\n"
          "{\"jsonrpc\":\"2.0\",\"id\":3,\"method\":\"tools/call\",\"params\":{\"name\":\"no_such_tool\"}}\n"
          "{\"jsonrpc\":\"2.0\",\"id\":4,\"method\":\"tools/call\",\"params\":{\"name\":\"get_file_symbols\","
          "\"arguments\":{\"file_path\":\"src/auth.py\"}}}\n",
          {"--workspace", "."});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> lines = replies(r);
  ASSERT_EQ(lines.size(), 6u) << r.out;
  EXPECT_EQ(lines[0]["result"]["serverInfo"]["name"], "zarn");
  EXPECT_EQ(lines[1]["id"], nullptr);
  EXPECT_EQ(lines[1]["error"]["code"], -32700);
  EXPECT_EQ(json::compact(lines[2]), R"({"id":"p","jsonrpc":"2.0","result":{}})");
  std::vector<std::string> names;
  for (const Json& tool : lines[3]["result"]["tools"]) names.push_back(tool["name"]);
  EXPECT_THAT(names, ElementsAre("run_pipeline", "verify_done", "get_skeleton", "expand_zarn_ref"));
  EXPECT_EQ(lines[4]["result"]["isError"], true);
  EXPECT_THAT(lines[4]["result"]["content"][0]["text"].get<std::string>(), HasSubstr("no_such_tool"));
  EXPECT_EQ(lines[5]["id"], 4);
  EXPECT_EQ(lines[5]["result"]["content"][0]["type"], "text");
  // Only protocol lines go to standard output; the start and end are logged on standard error.
  EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), 6);
}

TEST_F(McpCommand, BytesThatAreNotUtf8EndTheServerCleanly) {
  const ZarnResult r =
      mcp("{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n\xff\xfe\n"
          "{\"jsonrpc\":\"2.0\",\"id\":2,\"method\":\"ping\"}\n");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "{\"jsonrpc\":\"2.0\",\"id\":1,\"result\":{}}\n");
  EXPECT_THAT(r.err, HasSubstr("stdin read error: stream did not contain valid UTF-8"));
}

// A pasted megabyte, or one word longer than SQLite takes in a LIKE pattern, is read up to its first 64 KiB
// by every tool that takes a task or a query: each still answers from the index.
TEST_F(McpCommand, TasksOfAnySizeAnswer) {
  const std::string megabyte = [] {
    std::string text = "why does validate_token refuse short tokens";
    while (text.size() < (1u << 20)) text += " the token is checked here";
    return text;
  }();
  const std::string one_word = "validate_" + std::string(100'000, 'x');
  std::string input;
  int id = 0;
  for (const auto& [tool, key] : {std::pair{"run_pipeline", "task"}, {"get_context_capsule", "query"}}) {
    for (const std::string* text : {&megabyte, &one_word}) {
      const Json call{{"jsonrpc", "2.0"},
                      {"id", ++id},
                      {"method", "tools/call"},
                      {"params", {{"name", tool}, {"arguments", {{key, *text}}}}}};
      input += json::compact(call) + "\n";
    }
  }
  const ZarnResult r = mcp(input, {"--workspace", "."});
  ASSERT_EQ(r.status, 0) << r.err;
  const std::vector<Json> lines = replies(r);
  ASSERT_EQ(lines.size(), 4u) << r.out;
  for (const Json& line : lines) {
    SCOPED_TRACE(line["id"].dump());
    EXPECT_FALSE(line["result"].value("isError", false)) << line.dump().substr(0, 500);
  }
  EXPECT_THAT(lines[0]["result"]["content"][0]["text"].get<std::string>(), HasSubstr("validate_token"));
  EXPECT_THAT(lines[2]["result"]["content"][0]["text"].get<std::string>(), HasSubstr("validate_token"));
}

// A fresh clone carries the manifest but no database: the server answers at once and builds the index
// behind its answers.
TEST(McpEmbedded, AManifestWithoutItsDatabaseIsBuiltWhileServing) {
  testing::GitRepo repo;
  repo.write("src/auth.py", "def validate_token(token):\n    return len(token) >= 16\n");
  repo.write(".zarn/manifest.json", "{}");
  platform::ChildProcess server = platform::ChildProcess::spawn(
      {.argv = {ZARN_CORE_BINARY, "mcp"}, .cwd = repo.path(), .set_env = testing::GitRepo::environment()});
  platform::LineReader replies(server.out().get());
  platform::write_line(server.in().get(), R"({"jsonrpc":"2.0","id":1,"method":"ping"})");
  std::string line;
  ASSERT_EQ(replies.read_line(line, platform::deadline_after(10s)), platform::LineReader::Status::ok);
  EXPECT_EQ(line, R"({"jsonrpc":"2.0","id":1,"result":{}})");

  const auto nodes = [&]() -> uint64_t {
    try {
      return db::read_stats(db::GraphDb::open_read_only(repo.path() / ".zarn" / "index.db")).node_count;
    } catch (const Error&) {
      return 0;  // not created or not filled yet
    }
  };
  const auto deadline = std::chrono::steady_clock::now() + 60s;
  while (nodes() == 0 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(50ms);
  EXPECT_GT(nodes(), 0u);
  server.in().reset();
  EXPECT_EQ(server.wait(30s).exit_code, 0);
}

// The workspace's further repositories are attached on a thread: `initialize` is answered while one of
// them waits for its index lock, and a tool call waits until it is served.
TEST(McpEmbedded, AnswersWhileTheWorkspaceRepositoriesAttach) {
  testing::GitRepo repo;
  testing::TempDir home;
  repo.write("app.py", "def run():\n    return 1\n");
  repo.write("lib/util.py", "def helper():\n    return 2\n");
  repo.write(".zarn/workspace.json",
             R"({"name":"demo","repos":[{"alias":"app","path":"."},{"alias":"lib","path":"lib"}]})");
  std::vector<std::pair<std::string, std::string>> env = testing::GitRepo::environment();
  env.emplace_back("ZARN_HOME", home.path().string());
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .env = env, .cwd = repo.path()}).status, 0);

  std::optional<platform::FileLock> held =
      platform::FileLock::try_acquire(repo.path() / "lib/.zarn/index.lock");
  ASSERT_TRUE(held);
  platform::ChildProcess server =
      platform::ChildProcess::spawn({.argv = {ZARN_CORE_BINARY, "mcp"}, .cwd = repo.path(), .set_env = env});
  platform::LineReader replies(server.out().get());
  platform::write_line(server.in().get(), R"({"jsonrpc":"2.0","id":1,"method":"initialize","params":{}})");
  std::string line;
  ASSERT_EQ(replies.read_line(line, platform::deadline_after(10s)), platform::LineReader::Status::ok);
  EXPECT_THAT(line, HasSubstr(R"("serverInfo":{"name":"zarn")"));

  platform::write_line(server.in().get(),
                       R"({"jsonrpc":"2.0","id":2,"method":"tools/call","params":{"name":"index_status"}})");
  std::this_thread::sleep_for(200ms);
  held.reset();
  ASSERT_EQ(replies.read_line(line, platform::deadline_after(30s)), platform::LineReader::Status::ok);
  const Json status = json::parse(json::parse(line)["result"]["content"][0]["text"].get<std::string>());
  EXPECT_THAT(status["served_aliases"], ElementsAre(repo.path().filename().string(), "lib")) << line;
  server.in().reset();
  EXPECT_EQ(server.wait(30s).exit_code, 0);
}

TEST(McpRefusals, AFolderThatIsNotAWorkspaceIsLeftAsItWas) {
  testing::TempDir dir;
  const std::string ping = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n";
  const ZarnResult r =
      testing::zarn_run({.args = {"mcp", "--workspace", dir.path().string()}, .input = ping});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr(fs::canonical(dir.path()).string() + " is not a zarn workspace"));
  EXPECT_TRUE(fs::is_empty(dir.path()));

  // The home folder's `.zarn` holds per-user files, which make no workspace; an empty one is tidied away.
  // A home of its own: the other tests of this process leave files in the shared one.
  testing::TempDir own_home;
  const fs::path home = fs::canonical(own_home.path());
  fs::create_directories(home / ".zarn");
  const ZarnResult at_home = testing::zarn_run(
      {.args = {"mcp", "--workspace", home.string()}, .input = ping, .env = {{"ZARN_HOME", home.string()}}});
  EXPECT_EQ(at_home.status, 1);
  EXPECT_THAT(at_home.err, HasSubstr("is not a zarn workspace"));
  EXPECT_FALSE(fs::exists(home / ".zarn"));
}

// A `.zarn` above a checkout is no business of the checkout's, unless its workspace file lists it. The root
// chosen shows in `--proxy`'s refusal, before anything is read or written.
TEST(McpWorkspace, TheRepositoryBoundsTheSearchUpwards) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> files;  // relative to the outer folder
    const char* expected;                                    // relative to the outer folder
  };
  const Case cases[] = {
      {"a stray index above", {{".zarn/index.db", "x"}}, "repo"},
      {"a stray hint folder above", {{".zarn/edit-hints/s-1", ""}}, "repo"},
      {"the repository's own index", {{".zarn/index.db", "x"}, {"repo/.zarn/index.db", "x"}}, "repo"},
      {"a workspace that lists it",
       {{".zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "r", "path": "repo"}]})"}},
       "."},
      {"a workspace that lists another",
       {{".zarn/workspace.json", R"({"name": "w", "repos": [{"alias": "o", "path": "other"}]})"},
        {"other/.git/HEAD", ""}},
       "repo"},
  };
  for (const Case& c : cases) {
    testing::TempDir outer;
    fs::create_directories(outer.path() / "repo/.git");
    fs::create_directories(outer.path() / "repo/src/deep");
    for (const auto& [relative, content] : c.files) outer.write(relative, content);
    const ZarnResult r =
        testing::zarn_run({.args = {"mcp", "--proxy"}, .cwd = outer.path() / "repo/src/deep"});
    const fs::path expected = fs::canonical(outer.path() / c.expected);
    EXPECT_THAT(r.err, HasSubstr("no zarn daemon is reachable for " + expected.string() + " (")) << c.name;
    if (!fs::exists(outer.path() / "repo/.zarn/index.db")) {
      EXPECT_FALSE(fs::exists(outer.path() / "repo/.zarn")) << c.name;
    }
  }
}

// The case of the stray folder that a hook once left in a shared temporary folder: a fresh repository
// below it is not served from the stray index, and nothing is written into it.
TEST(McpWorkspace, AFreshRepositoryBelowAStrayIndexIsNoWorkspace) {
  testing::TempDir outer;
  outer.write(".zarn/index.db", "");
  fs::create_directories(outer.path() / "repo/.git");
  const std::string save =
      R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"save_observation",)"
      R"("arguments":{"content":"remember this"}}})"
      "\n";
  const ZarnResult r = testing::zarn_run({.args = {"mcp"}, .input = save, .cwd = outer.path() / "repo"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "");
  EXPECT_THAT(r.err, HasSubstr(fs::canonical(outer.path() / "repo").string() + " is not a zarn workspace"));
  EXPECT_EQ(fs::file_size(outer.path() / ".zarn/index.db"), 0u);
  EXPECT_FALSE(fs::exists(outer.path() / "repo/.zarn"));
}

TEST(McpRefusals, MissingWorkspaceAndProxyWithoutADaemonFailBeforeReading) {
  testing::TempDir dir;
  const ZarnResult missing =
      testing::zarn_run({.args = {"mcp", "--workspace", (dir.path() / "gone").string()}});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("Cannot resolve workspace path"));

  fs::create_directories(dir.path() / ".zarn");
  const ZarnResult proxy =
      testing::zarn_run({.args = {"mcp", "--proxy", "--workspace", dir.path().string()},
                         .input = "{\"jsonrpc\":\"2.0\",\"id\":1,\"method\":\"ping\"}\n"});
  EXPECT_EQ(proxy.status, 1);
  EXPECT_EQ(proxy.out, "");
  EXPECT_THAT(proxy.err, HasSubstr("--proxy: no zarn daemon is reachable for " +
                                   fs::canonical(dir.path()).string() + " ("));
  EXPECT_FALSE(fs::exists(dir.path() / ".zarn" / "index.db"));
}

}  // namespace
}  // namespace zarn
