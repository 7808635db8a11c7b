#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "db/fixture.hpp"
#include "lsp/scripted_server.hpp"
#include "socket_server/dispatch.hpp"
#include "socket_server/tools/served_workspace.hpp"
#include "socket_server/tools/tools.hpp"
#include "support/env_override.hpp"

namespace zarn::socket_server::tools {
namespace {

using ::testing::HasSubstr;

class LspEdges : public ::testing::Test {
protected:
  socket_server::testing::SingleRepoWorkspace workspace;
  void SetUp() override {
    db::testing::add_nodes(*workspace.db, {db::testing::make_node("a", "caller", "src/a.rs"),
                                           db::testing::make_node("b", "callee", "src/b.rs")});
  }
  Json submit(const Json& edges) {
    return dispatch_tool(workspace.state, protocol::SocketMessage{.tool = "submit_lsp_edges",
                                                                  .params = Json{{"edges", edges}}});
  }
  int64_t count(std::string_view sql) { return db::testing::count(*workspace.db, sql); }
};

TEST_F(LspEdges, OptionalFieldsTakeTheirDefaults) {
  const Json result =
      submit(Json::parse(R"([{"source_fqn":"src/a.rs::caller","target_fqn":"src/b.rs::callee"}])"));
  EXPECT_EQ(result, Json::parse(R"({"accepted":1,"graph_edges_created":1})"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM lsp_edges WHERE edge_type = 'CALLS' AND language = 'unknown' AND "
                  "resolution = 'unknown'"),
            1);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edges WHERE source_id = 'a' AND target_id = 'b' AND type = 'CALLS'"),
            1);
}

TEST_F(LspEdges, ResubmittingCountsAgainButStoresOneCopy) {
  const Json edges = Json::parse(R"([
      {"source_fqn":"src/a.rs::caller","target_fqn":"src/b.rs::callee","edge_type":"CALLS","language":"rust"},
      {"source_fqn":"src/a.rs::caller","target_fqn":"src/a.rs::caller","edge_type":"CALLS","language":"rust"},
      {"source_fqn":"nowhere","target_fqn":"src/b.rs::callee","edge_type":"CALLS","language":"rust"}])");
  EXPECT_EQ(submit(edges), Json::parse(R"({"accepted":3,"graph_edges_created":1})"));
  EXPECT_EQ(submit(edges), Json::parse(R"({"accepted":3,"graph_edges_created":1})"));
  EXPECT_EQ(count("SELECT COUNT(*) FROM lsp_edges"), 3);
  EXPECT_EQ(count("SELECT COUNT(*) FROM edges"), 1);
}

TEST_F(LspEdges, MalformedListIsAnErrorAndStoresNothing) {
  const Json cases[] = {Json("not a list"), Json::parse(R"([1])"),
                        Json::parse(R"([{"source_fqn":"src/a.rs::caller"}])"),
                        Json::parse(R"([{"source_fqn":"a","target_fqn":"b","language":7}])")};
  for (const Json& edges : cases) EXPECT_THROW(submit(edges), Error) << edges.dump();
  EXPECT_EQ(count("SELECT COUNT(*) FROM lsp_edges"), 0);
  EXPECT_EQ(handle_submit_lsp_edges(workspace.state, Json::object(), std::nullopt),
            Json::parse(R"({"accepted":0})"));
  EXPECT_EQ(submit(Json::array()), Json::parse(R"({"accepted":0})"));
}

class IndexIncremental : public ::testing::Test {
protected:
  socket_server::testing::SingleRepoWorkspace workspace;
  Json run(const Json& params) { return handle_index_incremental(workspace.state, params, std::nullopt); }
};

TEST_F(IndexIncremental, FilesOutsideTheRootAreSkipped) {
  zarn::testing::TempDir elsewhere;
  const fs::path outside = elsewhere.write("evil.py", "def evil():\n    pass\n");
  workspace.dir.write("a.py", "def good():\n    pass\n");
  const std::string escape = "../" + elsewhere.path().filename().string() + "/evil.py";
  const Json result = run(Json{{"files", Json::array({"a.py", escape, outside.string(), 7})}});
  EXPECT_EQ(result["repo"], "primary");
  EXPECT_EQ(result["mode"], "incremental");
  EXPECT_EQ(result["files_processed"], 1);
  EXPECT_EQ(db::testing::count(*workspace.db, "SELECT COUNT(*) FROM nodes WHERE name = 'evil'"), 0);
  EXPECT_EQ(db::testing::count(*workspace.db, "SELECT COUNT(*) FROM nodes WHERE name = 'good'"), 1);
  EXPECT_EQ(result["lsp_edges"], 0);
}

TEST_F(IndexIncremental, ModeIsReportedAsGivenAndOnlyExactFullRebuilds) {
  workspace.dir.write("a.py", "def good():\n    pass\n");
  const Json upper = run(Json{{"mode", "FULL"}, {"files", Json::array()}});
  EXPECT_EQ(upper["mode"], "FULL");
  EXPECT_EQ(upper["files_processed"], 0);
  const Json full = run(Json{{"mode", "full"}});
  EXPECT_EQ(full["files_processed"], 1);
}

TEST_F(IndexIncremental, RunsTheLanguageServerPassWhenSwitchedOn) {
  workspace.dir.write("a.py", "def helper(x):\n    return x\ndef run():\n    return helper(1)\n");
  zarn::testing::EnvOverride server("ZARN_LSP_PYTHON_CMD",
                                    lsp::fixtures::scripted_server_command("hierarchy"));
  zarn::testing::EnvOverride ready("ZARN_LSP_READY_MS", "5000");
  EXPECT_EQ(run(Json{{"mode", "full"}})["lsp_edges"], 0);  // switched off
  zarn::testing::EnvOverride gate("ZARN_LSP", "auto");
  EXPECT_EQ(run(Json{{"mode", "full"}})["lsp_edges"], 1);
  EXPECT_EQ(db::testing::count(*workspace.db, "SELECT COUNT(*) FROM lsp_edges"), 1);
}

TEST_F(IndexIncremental, UnknownRepoNamesTheServedAliases) {
  try {
    run(Json{{"repo", "web"}});
    FAIL() << "no error";
  } catch (const Error& e) {
    EXPECT_EQ(std::string(e.what()), "Unknown repo 'web'. Available: [\"primary\"]");
  }
}

}  // namespace
}  // namespace zarn::socket_server::tools
