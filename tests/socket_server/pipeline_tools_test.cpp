#include <gtest/gtest.h>

#include <limits>
#include <set>

#include "ir/vref.hpp"
#include "memory/sessions.hpp"
#include "socket_server/query/capsule_merge.hpp"
#include "socket_server/tool_fixture.hpp"

namespace zarn::socket_server::testing {
namespace {

constexpr std::string_view kMarker = "[V-REF:";

// Every marker hash of an answer, in order.
std::vector<std::string> marker_hashes(const std::string& output) {
  std::vector<std::string> hashes;
  for (size_t at = output.find(kMarker); at != std::string::npos; at = output.find(kMarker, at + 1)) {
    const size_t start = at + kMarker.size();
    hashes.push_back(output.substr(start, output.find(']', start) - start));
  }
  return hashes;
}

using PipelineToolsTest = ToolFixture;

TEST_F(PipelineToolsTest, AMarkerOfACompactAnswerExpandsToItsSource) {
  memory::upsert_session(*primary_db, "s1", 1);
  state.output_mode = "v2";
  state.v2_cache = std::make_shared<ir::vref::VrefCache>(primary_db.get());
  // The session comes from the message, the compact mode from the connection.
  const Json answer =
      call("run_pipeline", {{"task", "Change how tokenize and parse_expression split the input"}}, "s1");
  const std::vector<std::string> hashes = marker_hashes(answer["output"].get<std::string>());
  ASSERT_FALSE(hashes.empty()) << answer["output"];

  const Json expanded = call("expand_zarn_ref", {{"hash", hashes.front()}});
  EXPECT_EQ(expanded["found"], true);
  EXPECT_EQ(expanded["hash"], hashes.front());
  EXPECT_EQ(expanded["decode_source"], "original");
  EXPECT_FALSE(expanded["encoded"].get<std::string>().empty());
  EXPECT_NE(expanded["decoded"].get<std::string>().find("def "), std::string::npos) << expanded;

  // A connection in the default mode has no store of its own, and reads the one the index keeps.
  ConnectionState legacy = state;
  legacy.output_mode = "legacy";
  legacy.v2_cache = nullptr;
  const Json again = dispatch_tool(
      legacy, protocol::SocketMessage{.tool = "expand_zarn_ref", .params = {{"hash", hashes.front()}}});
  EXPECT_EQ(again, expanded);
}

TEST_F(PipelineToolsTest, ExpandingUnknownOrMissingHashes) {
  for (std::string_view hash : {"", "ffffffff"}) {
    EXPECT_EQ(call("expand_zarn_ref", {{"hash", hash}}),
              (Json{{"hash", hash},
                    {"found", false},
                    {"message",
                     "V-REF not found in cache. It may have expired or belong to a different session."}}));
  }
  EXPECT_EQ(failure("expand_zarn_ref", {{"hash", 12}}), "expand_zarn_ref requires 'hash' parameter");
}

TEST_F(PipelineToolsTest, PipelineOverSelectedRepositories) {
  const Json answer = call("run_pipeline", {{"task", "How does handle_request validate the token?"}});
  for (const char* key : {"output", "intent", "pivots", "steps_executed", "tokens_used"})
    EXPECT_TRUE(answer.contains(key)) << key;
  // Both repositories are searched; the api holds the handler.
  bool api_pivot = false;
  for (const Json& pivot : answer["pivots"]) api_pivot = api_pivot || pivot["repo"] == "api";
  EXPECT_TRUE(api_pivot) << answer["pivots"];
  EXPECT_EQ(failure("run_pipeline", {{"task", "anything"}, {"repos", {"web"}}}),
            "No matching repos for filter Some([\"web\"]). Available: [\"primary\", \"api\"]");
  EXPECT_NE(failure("run_pipeline", {{"preset", "auto"}}), "");
}

TEST_F(PipelineToolsTest, OneRepositoryGetsTheBuildersCapsuleSeveralAMergedOne) {
  const Json single =
      call("get_context_capsule", {{"query", "parse_expression tokenize"}, {"repos", {"primary"}}});
  EXPECT_TRUE(single.contains("memories") && single.contains("intent")) << single;
  EXPECT_EQ(single["graph_stats"]["repos_queried"], Json::array({"primary"}));

  const Json merged = call("get_context_capsule", {{"query", "validate_token"}, {"max_tokens", "8000"}});
  EXPECT_FALSE(merged.contains("memories") || merged.contains("intent") || merged.contains("feedback_hint"));
  EXPECT_EQ(merged["graph_stats"]["repos_queried"], Json::array({"primary", "api"}));
  EXPECT_EQ(merged["graph_stats"]["edges_traversed"], 0);
  EXPECT_EQ(merged["token_budget"]["total"], 8000);
  std::set<std::string> repos;
  for (const Json& pivot : merged["pivots"]) repos.insert(pivot["repo"].get<std::string>());
  EXPECT_EQ(repos, (std::set<std::string>{"primary", "api"})) << merged["pivots"];
  std::set<std::string> files;
  for (const Json& item : merged["supporting"])
    EXPECT_TRUE(files.insert(item["file_path"].get<std::string>()).second) << item;
  EXPECT_NE(failure("get_context_capsule", {{"max_tokens", 10u}}), "");
}

TEST_F(PipelineToolsTest, MergedPivotsAreRankedAndKeptWithinTheBudget) {
  for (uint64_t budget : {1u, 12u, 40u, 8000u}) {
    const Json merged =
        call("get_context_capsule", {{"query", "validate_token handle_request"}, {"max_tokens", budget}});
    uint64_t used = 0;
    double last = std::numeric_limits<double>::infinity();
    for (const Json& pivot : merged["pivots"]) {
      used += pivot["content"].get<std::string>().size() / 4;
      EXPECT_LE(pivot["relevance_score"].get<double>(), last);
      last = pivot["relevance_score"].get<double>();
    }
    EXPECT_EQ(merged["token_budget"]["used"], used) << budget;
    EXPECT_LE(used, budget);
    EXPECT_EQ(merged["token_budget"]["total"], budget);
  }
}

TEST_F(PipelineToolsTest, ExpansionReportComparesRawAndWidenedQueries) {
  const Json report = capsule_with_query_expansion(state, "Explain how tokenize splits text");
  EXPECT_EQ(report["stems_raw"], Json::array({"token", "split"}));
  EXPECT_TRUE(report["raw_pivots"].is_array() && report["expanded_pivots"].is_array()) << report;
  EXPECT_TRUE(report["llm_terms"].is_null());
  // Short and stop words only: nothing to expand with, so both capsules agree.
  const Json plain = capsule_with_query_expansion(state, "the code is where");
  EXPECT_EQ(plain["stems_raw"], Json::array());
  EXPECT_TRUE(plain["prf_terms"].is_null());
  EXPECT_EQ(plain["raw_pivots"], plain["expanded_pivots"]);
  EXPECT_TRUE(pivot_files_of_result(nullptr).is_null());
  EXPECT_EQ(pivot_files_of_result(&plain), Json::array());
}

}  // namespace
}  // namespace zarn::socket_server::testing
