#include <gtest/gtest.h>

#include <fstream>

#include "socket_server/tool_fixture.hpp"
#include "support/git_repo.hpp"

namespace zarn::socket_server::testing {
namespace {

using GraphToolsTest = ToolFixture;

TEST_F(GraphToolsTest, ImpactSummaryCountsTheDependents) {
  const Json summary = call("get_impact_graph", {{"symbol_fqn", "tokenize"}, {"format", "json"}});
  EXPECT_EQ(summary, (Json{{"fqn", "lib/tokens.py::tokenize"},
                           {"total_impacted", 2},
                           {"files_affected", 2},
                           {"cross_repo_count", 0},
                           {"others_named", 0}}));
  // Depth comes through coercion; a depth of one reaches the parser alone.
  EXPECT_EQ(call("get_impact_graph",
                 {{"symbol_fqn", "tokenize"}, {"format", "json"}, {"depth", "1"}})["total_impacted"],
            1);
}

TEST_F(GraphToolsTest, ImpactTextFormats) {
  const Json tree = call("get_impact_graph", {{"symbol_fqn", "lib/tokens.py::tokenize"}});
  ASSERT_TRUE(tree.is_string());
  EXPECT_NE(tree.get<std::string>().find("parse_expression"), std::string::npos) << tree;
  EXPECT_EQ(call("get_impact_graph", {{"symbol_fqn", "tokenize"}, {"format", "tree"}}), tree);
  // Only the lower-case word selects the summary.
  EXPECT_TRUE(call("get_impact_graph", {{"symbol_fqn", "tokenize"}, {"format", "JSON"}}).is_string());
  // The api's namesake of the primary's validate_token is reported with cross_repo.
  const Json crossed =
      call("get_impact_graph", {{"symbol_fqn", "lib/auth.py::validate_token"}, {"cross_repo", true}});
  EXPECT_NE(crossed.get<std::string>().find("## Cross-Repo Impact (1 hits)"), std::string::npos) << crossed;
}

TEST_F(GraphToolsTest, ImpactErrors) {
  EXPECT_EQ(failure("get_impact_graph", Json::object()), "symbol_fqn required");
  EXPECT_EQ(failure("get_impact_graph", {{"symbol_fqn", "nowhere"}, {"format", "json"}}),
            "Node not found: nowhere");
  EXPECT_EQ(failure("get_impact_graph", {{"symbol_fqn", "nowhere"}}), "Node not found: nowhere");
}

// A bare name that two symbols share lists both, as the command line does, in either format.
TEST_F(GraphToolsTest, AnAmbiguousNameListsItsCandidates) {
  primary_dir.write("lib/lexer.py", "def tokenize(text):\n    return text.split()\n");
  primary_db = index_folder(primary_dir.path());
  state.repos[0].db = primary_db;
  const std::string listed =
      "\n  'tokenize' is ambiguous: 2 indexed symbols have that name. Name one by its FQN:"
      "\n    lib/lexer.py::tokenize (line 1)\n    lib/tokens.py::tokenize (line 9)";
  EXPECT_EQ(failure("get_impact_graph", {{"symbol_fqn", "tokenize"}}), "Node not found: tokenize" + listed);
  EXPECT_EQ(failure("get_impact_graph", {{"symbol_fqn", "tokenize"}, {"format", "json"}}),
            "Node not found: tokenize" + listed);
}

TEST_F(GraphToolsTest, FlowFindsPathsWithinOneRepository) {
  const Json paths = call("search_logic_flow", {{"start", "main"}, {"end", "tokenize"}});
  ASSERT_TRUE(paths.is_array());
  ASSERT_FALSE(paths.empty()) << paths;
  const Json& nodes = paths[0]["nodes"];
  EXPECT_EQ(nodes.front()["fqn"], "app/main.py::main");
  EXPECT_EQ(nodes.back()["fqn"], "lib/tokens.py::tokenize");
  EXPECT_TRUE(paths[0].contains("edges_description") && paths[0].contains("total_cost"));
  EXPECT_EQ(call("search_logic_flow", {{"start", "tokenize"}, {"end", "main"}}), Json::array());
}

TEST_F(GraphToolsTest, FlowAcrossRepositories) {
  // Without cross_repo the primary answers alone, and it has no handle_request.
  EXPECT_EQ(failure("search_logic_flow", {{"start", "handle_request"}, {"end", "tokenize"}}),
            "Start node not found: handle_request");
  const Json gap =
      call("search_logic_flow", {{"start", "handle_request"}, {"end", "tokenize"}, {"cross_repo", "true"}});
  EXPECT_EQ(gap["cross_repo_gap"], true);
  EXPECT_EQ(gap["start"], (Json{{"fqn", "api/handlers.py::handle_request"}, {"repo", "api"}}));
  EXPECT_EQ(gap["end"], (Json{{"fqn", "lib/tokens.py::tokenize"}, {"repo", "primary"}}));
  EXPECT_EQ(gap["linking_edges"], Json::array());
  EXPECT_TRUE(gap["start_neighborhood"].is_string());
  EXPECT_EQ(failure("search_logic_flow", {{"end", "x"}}), "start required");
  EXPECT_EQ(failure("search_logic_flow", {{"start", "x"}}), "end required");
}

class PrImpactTest : public ::testing::Test {
protected:
  PrImpactTest() {
    repo.write("lib/tokens.py", kTokens);
    repo.write("lib/parser.py", kParser);
    repo.write("app/main.py", kMain);
    repo.commit("first");
    repo.write("lib/tokens.py", std::string(kTokens) + "\n\ndef untouched():\n    return 1\n");
    repo.write("notes.txt", "not code\n");
    repo.commit("second");
    state.repos = {{"primary", repo.path(), index_folder(repo.path())}};
  }
  Json call(Json params) const {
    return dispatch_tool(state, protocol::SocketMessage{.tool = "pr_impact", .params = std::move(params)});
  }

  zarn::testing::GitRepo repo;
  ConnectionState state;
};

TEST_F(PrImpactTest, ChangedSymbolsWithDependentsMostFirst) {
  const Json answer = call({{"base", "HEAD~1"}});
  EXPECT_EQ(answer["repo"], "primary");
  EXPECT_EQ(answer["head"], "HEAD");
  EXPECT_EQ(answer["changed_files"], 1);
  const Json& impacted = answer["impacted"];
  ASSERT_FALSE(impacted.empty()) << answer;
  for (size_t i = 1; i < impacted.size(); ++i)
    EXPECT_GE(impacted[i - 1]["dependents"].get<int>(), impacted[i]["dependents"].get<int>());
  const auto tokenize = std::find_if(impacted.begin(), impacted.end(), [](const Json& entry) {
    return entry["fqn"] == "lib/tokens.py::tokenize";
  });
  ASSERT_NE(tokenize, impacted.end()) << answer;
  EXPECT_EQ((*tokenize)["file"], "lib/tokens.py");
  EXPECT_EQ((*tokenize)["dependents"], 2);
  EXPECT_EQ((*tokenize)["top_dependents"].size(), 2u);
  // Nothing depends on the new function.
  for (const Json& entry : impacted) EXPECT_NE(entry["fqn"], "lib/tokens.py::untouched");
  EXPECT_EQ(call({{"base", "HEAD"}, {"head", "HEAD"}})["impacted"], Json::array());
}

TEST_F(PrImpactTest, RevisionsNeverReachGitAsOptions) {
  const auto read = [&] {
    std::ifstream in(repo.path() / "app/main.py");
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  const std::string before = read();
  for (std::string_view base : {"--output=app/main.py", "-p"}) {
    EXPECT_THROW(call({{"base", base}}), Error) << base;
    EXPECT_THROW(call({{"base", "HEAD~1"}, {"head", base}}), Error) << base;
  }
  EXPECT_EQ(read(), before);
}

TEST_F(PrImpactTest, FailsOutsideGitAndForUnknownRepos) {
  zarn::testing::TempDir plain;
  write_primary(plain);
  ConnectionState outside;
  outside.repos = {{"primary", plain.path(), index_folder(plain.path())}};
  EXPECT_THROW(
      dispatch_tool(outside, protocol::SocketMessage{.tool = "pr_impact", .params = {{"base", "HEAD"}}}),
      Error);
  try {
    call({{"base", "HEAD"}, {"repo", "web"}});
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), "Unknown repo 'web'");
  }
  try {
    call(Json::object());
    ADD_FAILURE();
  } catch (const Error& error) {
    EXPECT_EQ(error.message(), "pr_impact requires 'base'");
  }
}

}  // namespace
}  // namespace zarn::socket_server::testing
