// `zarn lsp-index` as a user runs it: real language servers over a C, a TypeScript and a Python repository
// of one workspace whose folder name has a blank, and the command's choice of repositories and its errors
// with the scripted server standing in.

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <thread>

#include "base/json.hpp"
#include "base/text.hpp"
#include "db/graph_db/graph_db.hpp"
#include "platform/fs.hpp"
#include "platform/process.hpp"
#include "platform/system.hpp"
#include "protocol/client.hpp"
#include "support/sandbox.hpp"
#include "support/zarn_run.hpp"

namespace zarn {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Where `scripts/test` unpacked the pinned npm servers, then the PATH.
std::optional<fs::path> find_server(const std::string& program) {
  std::vector<fs::path> folders;
  if (auto modules = platform::get_env("ZARN_LSP_SERVERS")) folders.push_back(fs::path(*modules) / ".bin");
  const std::string path = platform::get_env("PATH").value_or("");
  for (std::string_view folder : text::split(path, ':')) folders.emplace_back(folder);
  for (const fs::path& folder : folders) {
    if (!folder.empty() && fs::exists(folder / program)) return folder;
  }
  return std::nullopt;
}

std::vector<std::string> lsp_edges(const fs::path& repo) {
  const db::GraphDb db = db::GraphDb::open_read_only(repo / ".zarn" / "index.db");
  auto lease = db.connection();
  auto statement = lease->prepare("SELECT source_fqn, target_fqn, language FROM lsp_edges ORDER BY 1, 2");
  std::vector<std::string> rows;
  while (statement.step()) {
    rows.push_back(statement.text(0) + " -> " + statement.text(1) + " (" + statement.text(2) + ")");
  }
  return rows;
}

// A workspace of repositories, each written and indexed.
class Workspace {
public:
  explicit Workspace(std::string folder) : folder_(std::move(folder)), root_(dir_.path() / folder_) {}

  fs::path add(const std::string& alias, const std::vector<std::pair<std::string, std::string>>& files) {
    for (const auto& [path, content] : files) dir_.write(folder_ + "/" + alias + "/" + path, content);
    aliases_.push_back(alias);
    Json repos = Json::array();
    for (const std::string& a : aliases_) repos.push_back({{"alias", a}, {"path", a}});
    dir_.write(folder_ + "/.zarn/workspace.json", json::compact(Json{{"name", "demo"}, {"repos", repos}}));
    const testing::ZarnResult indexed = testing::zarn_run({.args = {"index"}, .cwd = root_ / alias});
    EXPECT_EQ(indexed.status, 0) << indexed.err;
    return root_ / alias;
  }

  testing::ZarnResult lsp_index(std::vector<std::string> args,
                                std::vector<std::pair<std::string, std::string>> env) {
    args.insert(args.begin(), {"lsp-index", "--workspace", root_.string()});
    env.emplace_back("ZARN_LSP_READY_MS", "20000");
    return testing::zarn_run({.args = args, .env = env, .timeout = 240s});
  }

  const fs::path& root() const { return root_; }

private:
  testing::TempDir dir_;
  std::string folder_;
  fs::path root_;
  std::vector<std::string> aliases_;
};

TEST(LspIndexCommand, FindsTheCallWithRealServers) {
  struct Server {
    std::string program;
    std::string language;
  };
  std::vector<std::string> path{platform::get_env("PATH").value_or("")};
  for (const Server& server : {Server{"clangd", "C"}, Server{"typescript-language-server", "TypeScript"},
                               Server{"pyright-langserver", "Python"}, Server{"gopls", "Go"}}) {
    const std::optional<fs::path> folder = find_server(server.program);
    if (!folder) GTEST_SKIP() << server.program << " is not installed (scripts/test installs it)";
    path.insert(path.begin(), folder->string());
  }

  Workspace workspace("work space");
  const fs::path c = workspace.add("c", {{"main.c",
                                          "int helper(int x) { return x + 1; }\n\n"
                                          "int run(int y) { return helper(y) * 2; }\n"}});
  // A TSX file is opened in its React dialect, its markup and all.
  const fs::path ts = workspace.add(
      "ts", {{"tsconfig.json", R"({"compilerOptions": {"strict": true, "jsx": "preserve"}})"},
             {"lib.ts", "export function helper(x: number): number {\n  return x + 1;\n}\n"},
             {"main.ts",
              "import { helper } from \"./lib\";\n\nexport function run(y: number): number {\n"
              "  return helper(y) * 2;\n}\n"},
             {"view.tsx",
              "import { helper } from \"./lib\";\n\nexport function view(n: number) {\n"
              "  const label = <b>{n}</b>;\n  return <div title=\"n\">{label}{helper(n)}</div>;\n}\n"}});
  const fs::path py = workspace.add(
      "py", {{"lib.py", "def helper(x):\n    return x + 1\n"},
             {"main.py", "from lib import helper\n\n\ndef run(y):\n    return helper(y) * 2\n"}});

  // gopls names a method by its receiver, `(*Scanner).next`: the edges still join the index's methods.
  const fs::path go = workspace.add("go", {{"go.mod", "module example.com/scan\n\ngo 1.19\n"},
                                           {"scan.go",
                                            "package scan\n\ntype Scanner struct{ n int }\n\nfunc (s "
                                            "*Scanner) next() int {\n\treturn s.n + 1\n}\n\n"
                                            "func (s *Scanner) Scan() int {\n\treturn s.next() * 2\n}\n"}});

  const testing::ZarnResult result = workspace.lsp_index({}, {{"PATH", text::join(path, ":")}});
  ASSERT_EQ(result.status, 0) << result.err;
  EXPECT_EQ(result.out,
            "lsp-index[c]: 1 call edge(s) extracted\nlsp-index[ts]: 2 call edge(s) extracted\n"
            "lsp-index[py]: 1 call edge(s) extracted\nlsp-index[go]: 1 call edge(s) extracted\n"
            "lsp-index: 5 total LSP call edge(s) across 4 repo(s)\n")
      << result.err;
  EXPECT_THAT(lsp_edges(c), ElementsAre("main.c::run -> main.c::helper (cpp)"));
  EXPECT_THAT(lsp_edges(ts), ElementsAre("main.ts::run -> lib.ts::helper (typescript)",
                                         "view.tsx::view -> lib.ts::helper (typescript)"));
  EXPECT_THAT(lsp_edges(py), ElementsAre("main.py::run -> lib.py::helper (python)"));
  EXPECT_THAT(lsp_edges(go), ElementsAre("scan.go::Scanner::Scan -> scan.go::Scanner::next (go)"));
}

class LspIndexChoiceTest : public ::testing::Test {
protected:
  LspIndexChoiceTest() {
    for (const char* alias : {"api", "web"}) {
      workspace_.add(alias,
                     {{"main.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n"}});
    }
  }
  testing::ZarnResult lsp_index(std::vector<std::string> args) {
    const std::string server = (fs::path(ZARN_SOURCE_DIR) / "tests/lsp/fixtures/scripted_server.py").string();
    return workspace_.lsp_index(std::move(args),
                                {{"ZARN_LSP_PYTHON_CMD", "python3 " + server + " hierarchy"}});
  }
  std::pair<std::string, std::string> scripted_server() const {
    const std::string server = (fs::path(ZARN_SOURCE_DIR) / "tests/lsp/fixtures/scripted_server.py").string();
    return {"ZARN_LSP_PYTHON_CMD", "python3 " + server + " hierarchy"};
  }
  Workspace workspace_{"w"};
};

TEST_F(LspIndexChoiceTest, RunsOverOneRepositoryOrAll) {
  testing::ZarnResult one = lsp_index({"--repo", "web"});
  ASSERT_EQ(one.status, 0) << one.err;
  // The count is of the repositories the run went over.
  EXPECT_EQ(
      one.out,
      "lsp-index[web]: 1 call edge(s) extracted\nlsp-index: 1 total LSP call edge(s) across 1 repo(s)\n");

  testing::ZarnResult all = lsp_index({"--max-files", "0"});
  ASSERT_EQ(all.status, 0) << all.err;
  EXPECT_EQ(all.out,
            "lsp-index[api]: 1 call edge(s) extracted\nlsp-index[web]: 1 call edge(s) extracted\n"
            "lsp-index: 2 total LSP call edge(s) across 2 repo(s)\n");
}

TEST_F(LspIndexChoiceTest, TellsWhatItCannotRunOver) {
  testing::ZarnResult unknown = lsp_index({"--repo", "nope"});
  EXPECT_EQ(unknown.status, 1);
  EXPECT_EQ(unknown.out, "");
  EXPECT_THAT(unknown.err, HasSubstr("lsp-index: no matching repo (alias 'nope')"));

  fs::remove(workspace_.root() / ".zarn/workspace.json");
  testing::ZarnResult missing = lsp_index({});
  EXPECT_EQ(missing.status, 1);
  EXPECT_THAT(missing.err, HasSubstr("lsp-index requires <workspace>/.zarn/workspace.json"));
}

TEST_F(LspIndexChoiceTest, BulkIndexingRunsThePassWhenSwitchedOn) {
  for (const char* alias : {"api", "web"}) EXPECT_THAT(lsp_edges(workspace_.root() / alias), ElementsAre());
  const testing::ZarnResult bulk =
      testing::zarn_run({.args = {"bulk-index", "--workspace", workspace_.root().string()},
                         .env = {scripted_server(), {"ZARN_LSP", "auto"}, {"ZARN_LSP_READY_MS", "20000"}},
                         .timeout = 120s});
  ASSERT_EQ(bulk.status, 0) << bulk.err;
  for (const char* alias : {"api", "web"}) {
    EXPECT_THAT(lsp_edges(workspace_.root() / alias), ElementsAre("main.py::run -> main.py::helper (python)"))
        << alias;
  }
}

// The pids of the scripted servers in `mode` whose folder lies under `root`.
std::vector<platform::Pid> scripted_servers(const fs::path& root, std::string_view mode) {
  std::vector<platform::Pid> pids;
  for (const fs::directory_entry& entry : fs::directory_iterator("/proc")) {
    const std::string name = entry.path().filename().string();
    if (name.find_first_not_of("0123456789") != std::string::npos) continue;
    std::string command = platform::read_file(entry.path() / "cmdline").value_or("");
    std::replace(command.begin(), command.end(), '\0', ' ');
    std::error_code ec;
    const fs::path cwd = fs::read_symlink(entry.path() / "cwd", ec);
    if (command.find("scripted_server.py " + std::string(mode)) == std::string::npos || ec ||
        !cwd.string().starts_with(root.string()))
      continue;
    pids.push_back(std::stoi(name));
  }
  return pids;
}

// Stopped while a server hangs, the command ends the server too, though it runs in a group of its own.
TEST_F(LspIndexChoiceTest, AStopEndsTheLanguageServerWithIt) {
  const std::string server = (fs::path(ZARN_SOURCE_DIR) / "tests/lsp/fixtures/scripted_server.py").string();
  const fs::path root = fs::canonical(workspace_.root());
  platform::ChildProcess command = platform::ChildProcess::spawn(
      {.argv = {ZARN_CORE_BINARY, "lsp-index", "--workspace", root.string(), "--repo", "api"},
       .set_env = {{"ZARN_LSP_PYTHON_CMD", "python3 " + server + " hang"}, {"ZARN_LSP_READY_MS", "60000"}}});
  std::vector<platform::Pid> servers;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       servers.empty() && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(50ms);
    servers = scripted_servers(root, "hang");
  }
  ASSERT_FALSE(servers.empty());
  ::kill(command.pid(), SIGTERM);
  const platform::ProcessResult ended = command.wait(30s);
  EXPECT_EQ(ended.exit_code, 128 + SIGTERM) << ended.status_text();
  for (auto until = std::chrono::steady_clock::now() + 5s;
       !scripted_servers(root, "hang").empty() && std::chrono::steady_clock::now() < until;)
    std::this_thread::sleep_for(50ms);
  EXPECT_THAT(scripted_servers(root, "hang"), ElementsAre());
}

// The daemon's on-demand re-index runs the pass in the daemon's own process, with the daemon's environment.
TEST(LspThroughTheDaemon, ReindexingOnDemandAddsTheServersEdges) {
  testing::TempDir repo;
  repo.write("main.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n");
  const fs::path root = fs::canonical(repo.path());
  testing::TempDir logs;
  const std::string server = (fs::path(ZARN_SOURCE_DIR) / "tests/lsp/fixtures/scripted_server.py").string();
  platform::ChildProcess daemon =
      platform::ChildProcess::spawn({.argv = {ZARN_CORE_BINARY, "daemon", "--workspace", root.string()},
                                     .cwd = root,
                                     .set_env = {{"ZARN_LSP", "auto"},
                                                 {"ZARN_LSP_PYTHON_CMD", "python3 " + server + " hierarchy"},
                                                 {"ZARN_LSP_READY_MS", "3000"}}},
                                    logs.path() / "daemon.log");
  const fs::path pipe_file = root / ".zarn/daemon.pipe";
  std::optional<Json> reply;
  for (auto until = std::chrono::steady_clock::now() + 30s;
       !reply && std::chrono::steady_clock::now() < until;) {
    std::this_thread::sleep_for(100ms);
    if (fs::exists(root / ".zarn/healthy") && fs::exists(pipe_file)) {
      reply = protocol::daemon_call(platform::read_file(pipe_file).value_or(""), "index_incremental",
                                    Json{{"mode", "full"}});
    }
  }
  ASSERT_TRUE(reply) << platform::read_file(logs.path() / "daemon.log").value_or("");
  EXPECT_EQ((*reply)["lsp_edges"], 1);
  EXPECT_THAT(lsp_edges(root), ElementsAre("main.py::run -> main.py::helper (python)"));
  platform::terminate(daemon.pid(), 5s);  // an orderly end removes its files
}

}  // namespace
}  // namespace zarn
