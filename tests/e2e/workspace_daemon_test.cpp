// A workspace of several repositories under one daemon and under shards: the real program, real files.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <thread>

#include "base/json.hpp"
#include "platform/fs.hpp"
#include "platform/line_reader.hpp"
#include "platform/local_socket.hpp"
#include "platform/process.hpp"
#include "protocol/client.hpp"
#include "support/env_override.hpp"
#include "support/eventually.hpp"
#include "support/git_repo.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"
#include "utils/paths.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::HasSubstr;

template <typename Ready>
bool eventually(Ready ready, std::chrono::milliseconds limit = 30s) {
  return testing::eventually(ready, limit);
}

void put(const fs::path& path, std::string_view content) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// The per-user files of one test (the registry, the daemons' list), kept out of every other test's home.
struct OwnHome {
  testing::TempDir dir;
  testing::EnvOverride home{"ZARN_HOME", dir.path().string()};
};

// A long-running zarn-core whose log lies outside every repository.
struct Server {
  Server(std::vector<std::string> args, const fs::path& cwd)
      : child(platform::ChildProcess::spawn(platform::Command{std::move(args), cwd, {}, {}},
                                            log_dir.path() / "server.log")) {}
  ~Server() { platform::terminate(child.pid(), 5s); }
  std::string log() const { return platform::read_file(log_dir.path() / "server.log").value_or(""); }
  testing::TempDir log_dir;
  platform::ChildProcess child;
};

// Two repositories linked by an environment variable that `web` defines and `api` reads.
void write_linked_repos(const fs::path& root) {
  put(root / "web/app.py", "def run():\n    return helper()\n\ndef helper():\n    return 1\n");
  put(root / "web/.env.example", "API_URL=http://localhost\n");
  put(root / "api/server.py", "import os\n\ndef serve_api():\n    return os.environ[\"API_URL\"]\n");
}

constexpr std::string_view kWebAndApi =
    R"({"name":"demo","repos":[{"alias":"web","path":"web"},{"alias":"api","path":"api"}]})";

Json capsule(const fs::path& endpoint, std::string_view query) {
  return protocol::daemon_call(endpoint, "get_context_capsule", Json{{"query", query}}).value_or(Json());
}

std::vector<std::string> repos_queried(const Json& capsule) {
  if (!capsule.is_object() || !capsule.contains("graph_stats")) return {};
  return capsule["graph_stats"]["repos_queried"].get<std::vector<std::string>>();
}

TEST(WorkspaceDaemon, FollowsTheWorkspaceFileAndShowsItsLinks) {
  OwnHome home;
  testing::GitRepo repo;
  repo.write("main.py", "def hub_main():\n    return 0\n");
  const fs::path root = fs::canonical(repo.path());
  write_linked_repos(root);
  Server daemon({ZARN_CORE_BINARY, "daemon", "--workspace", root.string()}, root);
  ASSERT_TRUE(eventually([&] { return daemon.log().find("watching for changes") != std::string::npos; }));
  const fs::path endpoint = utils::daemon_pipe_name(root);
  const std::string primary = root.filename().string();
  EXPECT_THAT(repos_queried(capsule(endpoint, "serve_api")), ::testing::ElementsAre(primary));

  // Written under the running daemon, the file brings both repositories into service.
  put(root / ".zarn/workspace.json", std::string(kWebAndApi));
  // The links are stored once both repositories are served.
  Json answer;
  std::vector<std::string> links;
  ASSERT_TRUE(eventually([&] {
    answer = capsule(endpoint, "serve_api API_URL helper");
    links.clear();
    for (const Json& item : answer.value("supporting", Json::array())) {
      if (item["cross_repo"].get<bool>()) links.push_back(item["skeleton"].get<std::string>());
    }
    return !links.empty();
  })) << daemon.log();
  EXPECT_THAT(repos_queried(answer), ::testing::ElementsAre(primary, "web", "api"));
  EXPECT_THAT(links, ::testing::Contains("[web → api] ENV_CONTRACT (confidence: 70%)"));

  // The command line's cross-repository impact comes from the daemon, with the link. The primary's index
  // keeps the added repositories' files until a restart, so the symbol is named with its repository.
  const testing::ZarnResult impact =
      testing::zarn_run({.args = {"impact", "api::serve_api", "--cross-repo"}, .cwd = root});
  EXPECT_EQ(impact.status, 0) << impact.err;
  EXPECT_THAT(impact.out, HasSubstr("## Cross-Repo Impact"));
  EXPECT_THAT(impact.out, HasSubstr("[web→api] `env::API_URL` (ENV_CONTRACT, confidence: 70%)"));

  // A flow between the two repositories is a gap that names them, with the link between them.
  const testing::ZarnResult flow =
      testing::zarn_run({.args = {"flow", "web::helper", "api::serve_api", "--cross-repo"}, .cwd = root});
  EXPECT_EQ(flow.status, 0) << flow.err;
  EXPECT_THAT(flow.out, HasSubstr("is in repo 'web', end 'server.py::serve_api' is in repo 'api'"));
  // An end that no repository holds is said to be missing, not the daemon to be out of reach.
  const testing::ZarnResult unknown =
      testing::zarn_run({.args = {"flow", "web::helper", "Nope", "--cross-repo"}, .cwd = root});
  EXPECT_NE(unknown.status, 0) << unknown.out;
  EXPECT_THAT(unknown.err, HasSubstr("End node not found: Nope"));
  EXPECT_THAT(unknown.err, ::testing::Not(HasSubstr("not reachable")));
  const Json gap =
      protocol::daemon_call(endpoint, "search_logic_flow",
                            Json{{"start", "web::helper"}, {"end", "api::serve_api"}, {"cross_repo", true}})
          .value_or(Json());
  ASSERT_TRUE(gap.contains("linking_edges")) << gap.dump();
  ASSERT_EQ(gap["linking_edges"].size(), 1u);
  EXPECT_EQ(gap["linking_edges"][0]["edge_type"], "ENV_CONTRACT");

  // A secondary's own file changes reach its own index through its watcher.
  put(root / "api/extra.py", "def fresh_endpoint():\n    return 3\n");
  EXPECT_TRUE(eventually([&] {
    const Json hits = capsule(endpoint, "fresh_endpoint");
    if (!hits.is_object()) return false;
    for (const Json& pivot : hits["pivots"]) {
      if (pivot["repo"] == "api" && pivot["file_path"] == "extra.py") return true;
    }
    return false;
  })) << daemon.log();

  // Removed, it takes them out of service again; their index files stay.
  fs::remove(root / ".zarn/workspace.json");
  EXPECT_TRUE(eventually([&] { return repos_queried(capsule(endpoint, "serve_api")).size() == 1; }))
      << daemon.log();
  EXPECT_TRUE(fs::exists(root / "api/.zarn/index.db"));
}

// A member's daemon serves its whole parent workspace from the start, named by its parent reference.
TEST(WorkspaceDaemon, AMembersDaemonServesItsParentWorkspace) {
  OwnHome home;
  testing::TempDir dir;
  const fs::path root = fs::canonical(dir.path());
  write_linked_repos(root);
  put(root / ".zarn/workspace.json", kWebAndApi);
  put(root / "web/.zarn/parent_workspace.json",
      json::compact(Json{{"workspace_config", (root / ".zarn/workspace.json").string()}}));
  Server daemon({ZARN_CORE_BINARY, "daemon", "--workspace", (root / "web").string()}, root / "web");
  ASSERT_TRUE(eventually([&] { return daemon.log().find("watching for changes") != std::string::npos; }))
      << daemon.log();
  const Json answer = capsule(utils::daemon_pipe_name(root / "web"), "serve_api helper");
  EXPECT_THAT(repos_queried(answer), ::testing::ElementsAre("web", "api"));
  EXPECT_THAT(daemon.log(), HasSubstr("Secondary repo 'api' now served (2 of 2 workspace repos live)"));
}

// Without a daemon, the MCP server serves the workspace's repositories itself.
TEST(WorkspaceDaemon, EmbeddedMcpServesTheWorkspaceRepositories) {
  OwnHome home;
  testing::GitRepo repo;
  repo.write("main.py", "def hub_main():\n    return 0\n");
  write_linked_repos(repo.path());
  repo.write(".zarn/workspace.json", kWebAndApi);
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = repo.path()}).status, 0);
  const testing::ZarnResult run = testing::zarn_run(
      {.args = {"mcp"},
       .input = R"({"jsonrpc":"2.0","id":1,"method":"tools/call","params":{"name":"get_context_capsule",)"
                R"("arguments":{"query":"serve_api","format":"json"}}})"
                "\n",
       .cwd = repo.path()});
  ASSERT_EQ(run.status, 0) << run.err;
  const Json reply = json::parse(run.out.substr(0, run.out.find('\n')));
  const Json capsule = json::parse(reply["result"]["content"][0]["text"].get<std::string>());
  EXPECT_THAT(repos_queried(capsule),
              ::testing::ElementsAre(fs::canonical(repo.path()).filename().string(), "web", "api"));
}

TEST(WorkspaceDaemon, CrossRepoCommandsFallBackWithoutADaemon) {
  OwnHome home;
  testing::GitRepo repo;
  repo.write("lib.py", "def run():\n    return helper()\n\ndef helper():\n    return 1\n");
  ASSERT_EQ(testing::zarn_run({.args = {"index"}, .cwd = repo.path()}).status, 0);
  const testing::ZarnResult flow =
      testing::zarn_run({.args = {"flow", "run", "helper", "--cross-repo"}, .cwd = repo.path()});
  EXPECT_EQ(flow.status, 0) << flow.err;
  EXPECT_THAT(flow.err, HasSubstr("--cross-repo needs the daemon (not reachable:"));
  EXPECT_THAT(flow.out, HasSubstr("Path 1"));
}

// A workspace folder whose repositories are indexed, as bulk indexing leaves them.
struct IndexedWorkspace {
  explicit IndexedWorkspace(const std::vector<std::string>& aliases) {
    std::string repos;
    for (const std::string& alias : aliases) {
      put(dir.path() / alias / "code.py", "def only_in_" + alias + "():\n    return 1\n");
      const testing::ZarnResult indexed =
          testing::zarn_run({.args = {"index", (dir.path() / alias).string()}});
      EXPECT_EQ(indexed.status, 0) << indexed.err;
      repos += (repos.empty() ? "" : ",") + fmt::format(R"({{"alias":"{}","path":"{}"}})", alias, alias);
    }
    put(dir.path() / ".zarn/workspace.json", R"({"name":"shards","repos":[)" + repos + "]}");
  }
  testing::TempDir dir;
};

struct Shard {
  Shard(const fs::path& workspace, int id, int total, int max_open = 16)
      : server({ZARN_CORE_BINARY, "--log-level", "info", "shard", "--workspace", workspace.string(),
                "--shard-id", std::to_string(id), "--total-shards", std::to_string(total), "--bind",
                "127.0.0.1:0", "--max-open-dbs", std::to_string(max_open)},
               workspace) {}

  // The port the shard reports once it listens.
  std::optional<uint16_t> port() const {
    constexpr std::string_view kListening = "listening on 127.0.0.1:";
    const std::string log = server.log();
    const size_t at = log.find(kListening);
    if (at == std::string::npos) return std::nullopt;
    return static_cast<uint16_t>(std::stoi(log.substr(at + kListening.size())));
  }

  protocol::SocketReply ask(std::string_view tool, const Json& params) const {
    platform::Fd socket = platform::connect_tcp("127.0.0.1", *port(), 2s);
    platform::write_line(
        socket.get(),
        json::compact(Json{{"id", 1}, {"tool", tool}, {"params", params}, {"session_id", "s"}}));
    platform::LineReader reader(socket.get());
    std::string line;
    EXPECT_EQ(reader.read_line(line, platform::deadline_after(20s)), platform::LineReader::Status::ok);
    return protocol::parse_reply(line);
  }

  Server server;
};

TEST(Shards, TwoShardsSplitTheRepositoriesAndAnswer) {
  OwnHome home;
  IndexedWorkspace workspace({"web", "api"});
  Shard zero(workspace.dir.path(), 0, 2);
  Shard one(workspace.dir.path(), 1, 2);
  ASSERT_TRUE(eventually([&] { return zero.port() && one.port(); })) << zero.server.log() << one.server.log();

  std::vector<std::string> served;
  for (const Shard* shard : {&zero, &one}) {
    const protocol::SocketReply reply =
        shard->ask("get_context_capsule", Json{{"query", "only_in_web only_in_api"}});
    ASSERT_FALSE(reply.is_error()) << reply.message;
    const std::vector<std::string> repos = repos_queried(reply.result);
    ASSERT_EQ(repos.size(), 1u);
    served.push_back(repos.front());
    // Its answer comes from its own repository's index.
    ASSERT_EQ(reply.result["pivots"].size(), 1u);
    EXPECT_EQ(reply.result["pivots"][0]["content"].get<std::string>().find("def only_in_" + repos.front()),
              0u);
  }
  EXPECT_THAT(served, ::testing::UnorderedElementsAre("web", "api"));

  // A repository of the other shard is not served here.
  const protocol::SocketReply other =
      zero.ask("get_context_capsule", Json{{"query", "x"}, {"repos", Json::array({served[1]})}});
  ASSERT_TRUE(other.is_error());
  EXPECT_THAT(other.message, HasSubstr("No matching repos"));

  // No shard has id 2 of 2, and nothing was written into the repositories.
  const testing::ZarnResult none =
      testing::zarn_run({.args = {"shard", "--workspace", workspace.dir.path().string(), "--shard-id", "2",
                                  "--total-shards", "2"}});
  EXPECT_EQ(none.status, 1);
  EXPECT_THAT(none.err, HasSubstr("shard 2: no repos assigned (of 2 total shards)"));
  EXPECT_FALSE(fs::exists(workspace.dir.path() / "web/.zarn/daemon.pid"));
}

TEST(Shards, EveryRepositoryAnswersBeyondTheOpenDatabaseLimit) {
  OwnHome home;
  const std::vector<std::string> aliases{"r1", "r2", "r3", "r4"};
  IndexedWorkspace workspace(aliases);
  Shard shard(workspace.dir.path(), 0, 1, 1);
  ASSERT_TRUE(eventually([&] { return shard.port().has_value(); })) << shard.server.log();
  for (int round = 0; round < 2; ++round) {
    for (const std::string& alias : aliases) {
      const protocol::SocketReply reply = shard.ask(
          "get_context_capsule", Json{{"query", "only_in_" + alias}, {"repos", Json::array({alias})}});
      ASSERT_FALSE(reply.is_error()) << alias << ": " << reply.message;
      ASSERT_EQ(reply.result["pivots"].size(), 1u) << alias;
      EXPECT_EQ(reply.result["pivots"][0]["repo"], alias);
    }
  }
}

TEST(Shards, AWorkspaceWithoutItsFileCannotBeSharded) {
  OwnHome home;
  testing::TempDir dir;
  const testing::ZarnResult run = testing::zarn_run(
      {.args = {"shard", "--workspace", dir.path().string(), "--shard-id", "0", "--total-shards", "1"}});
  EXPECT_EQ(run.status, 1);
  EXPECT_THAT(run.err, HasSubstr("shard requires <workspace>/.zarn/workspace.json"));
  EXPECT_TRUE(fs::exists(*utils::home_dir() / ".zarn/registry.db")) << "the registry opens first";
}

}  // namespace
}  // namespace zarn
