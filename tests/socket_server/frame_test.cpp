#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "socket_server/dispatch.hpp"
#include "socket_server/fixture.hpp"
#include "socket_server/repos.hpp"

namespace zarn::socket_server {
namespace {

std::string failure_of(const auto& call) {
  try {
    call();
  } catch (const Error& error) {
    return error.message();
  }
  return "(no error)";
}

TEST(RepoFilter, SelectsInServedOrderAndNamesWhatIsAvailable) {
  testing::ServedWorkspace workspace;
  ConnectionState state = connection_state(workspace.state);
  std::vector<ServedRepo> selected = repo_dbs_for_filter(state, std::vector<std::string>{"api", "primary"});
  ASSERT_EQ(selected.size(), 2u);
  EXPECT_EQ(selected[0].alias, "primary");
  EXPECT_EQ(selected[1].alias, "api");
  EXPECT_EQ(repo_dbs_for_filter(state, std::nullopt).size(), 2u);
  EXPECT_EQ(failure_of([&] { repo_dbs_for_filter(state, std::vector<std::string>{"nope"}); }),
            R"(No matching repos for filter Some(["nope"]). Available: ["primary", "api"])");
  EXPECT_EQ(failure_of([&] { repo_dbs_for_filter(state, std::vector<std::string>{}); }),
            R"(No matching repos for filter Some([]). Available: ["primary", "api"])");
}

TEST(RepoForFile, FirstServedRepositoryHoldingThePathElsePrimary) {
  testing::ServedWorkspace workspace;
  workspace.api_dir.write("src/b.ts", "b");
  workspace.primary_dir.write("src/both.ts", "x");
  workspace.api_dir.write("src/both.ts", "x");
  ConnectionState state = connection_state(workspace.state);
  EXPECT_EQ(repo_alias_for_file(state, std::string("src/b.ts")), "api");
  EXPECT_EQ(repo_alias_for_file(state, std::string("src/both.ts")), "primary");
  EXPECT_EQ(repo_alias_for_file(state, std::string("src/none.ts")), "primary");
  EXPECT_EQ(repo_alias_for_file(state, std::nullopt), "primary");
}

TEST(Dispatch, IndexToolsWaitForAUsableIndex) {
  testing::ServedWorkspace workspace;
  ConnectionState state = connection_state(workspace.state);
  for (std::string_view tool :
       {"run_pipeline", "get_context_capsule", "get_impact_graph", "search_logic_flow"}) {
    // Parameters are not even read while the index is building.
    protocol::SocketMessage message{.tool = std::string(tool), .params = "malformed"};
    EXPECT_NE(failure_of([&] {
                dispatch_tool(state, message);
              }).find("initial index for this workspace is still building"),
              std::string::npos)
        << tool;
  }
  EXPECT_TRUE(check_index_ready(state));
  workspace.primary_dir.write(".zarn/manifest.json", "{}");
  EXPECT_FALSE(check_index_ready(state));
}

TEST(Dispatch, UnknownNamesGetTheRestartAdvice) {
  testing::ServedWorkspace workspace;
  ConnectionState state = connection_state(workspace.state);
  for (std::string_view tool : {"get_memory", "Run_Pipeline", "run_pipeline "}) {
    protocol::SocketMessage message{.tool = std::string(tool)};
    EXPECT_EQ(
        failure_of([&] { dispatch_tool(state, message); }),
        fmt::format("Unknown tool: {} (daemon zarn-core 3.2.0 serving {}). If this tool is newer than the "
                    "daemon, restart it with `zarn daemon-cmd restart` in that workspace.",
                    tool, workspace.primary_dir.path().string()));
  }
}

TEST(ServerState, ConnectionsKeepTheRepositoriesTheySawWhenAccepted) {
  testing::ServedWorkspace workspace;
  ConnectionState before = connection_state(workspace.state);
  std::vector<ServedRepo> replaced = before.repos;
  replaced.pop_back();
  workspace.state.repos->replace(replaced);
  EXPECT_EQ(before.repos.size(), 2u);
  EXPECT_EQ(connection_state(workspace.state).repos.size(), 1u);
  set_primary_from_first_repo(workspace.state);
  EXPECT_TRUE(workspace.state.v2_cache->read());
}

}  // namespace
}  // namespace zarn::socket_server
