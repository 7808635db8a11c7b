#include <gtest/gtest.h>

#include "base/error.hpp"
#include "base/json.hpp"
#include "mcp/pipeline/budget.hpp"
#include "mcp/pipeline/request.hpp"
#include "mcp/pipeline/result.hpp"
#include "mcp/pipeline/steps_capsule.hpp"
#include "utils/words.hpp"

namespace zarn::mcp::pipeline {
namespace {

TEST(PipelineRequestTest, ReadsEveryMemberAndDefaultsTheRest) {
  const auto full = PipelineRequest::deserialize(json::parse(R"({
    "task": "t", "preset": "debug", "max_tokens": 500, "include_tests": true, "include_file_content": false,
    "eager": true, "repos": ["a", "b"], "observation": "o", "prose_compression": "ultra", "session_id": "s",
    "output_mode": "v2", "steps": [{"tool": "impact", "params": {"depth": 2}}, {"tool": "flow"}]})"));
  EXPECT_EQ(full.preset, "debug");
  EXPECT_EQ(full.max_tokens, 500u);
  EXPECT_EQ(full.include_tests, true);
  EXPECT_EQ(full.include_file_content, false);
  EXPECT_TRUE(full.eager);
  EXPECT_EQ(full.repos, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(full.session_id, "s");
  ASSERT_TRUE(full.steps);
  ASSERT_EQ(full.steps->size(), 2u);
  EXPECT_EQ((*full.steps)[0].params->at("depth"), 2);
  EXPECT_EQ((*full.steps)[1].params, nullptr);

  const auto bare = PipelineRequest::deserialize(json::parse(R"({"task": "t", "preset": null})"));
  EXPECT_EQ(bare.preset, "auto");
  EXPECT_EQ(bare.max_tokens, kDefaultMaxTokens);
  EXPECT_FALSE(bare.steps || bare.include_tests || bare.repos || bare.output_mode || bare.session_id);
  EXPECT_FALSE(bare.eager);
}

// Every step of a run reads the task; the request holds the part of it that is searched.
TEST(PipelineRequestTest, KeepsTheSearchedPartOfALongTask) {
  const std::string head(utils::kMaxSearchedBytes - 5, 'a');
  const auto request =
      PipelineRequest::deserialize(Json{{"task", head + " bcd efgh " + std::string(1 << 20, 'z')}});
  EXPECT_EQ(request.task, head + " bcd");
}

TEST(PipelineRequestTest, FailsWithTheReadersTextNamingTheMember) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {R"({})", "missing field `task`"},
      {R"({"task": 3})", "field `task`"},
      {R"({"task": "t", "max_tokens": "many"})", "field `max_tokens`"},
      {R"({"task": "t", "max_tokens": -1})", "field `max_tokens`"},
      {R"({"task": "t", "repos": "a"})", "field `repos`"},
      {R"({"task": "t", "steps": [{"params": {}}]})", "missing field `tool`"},
      {R"({"task": "t", "eager": "yes"})", "field `eager`"},
      {R"([])", "pipeline request object"},
  };
  for (const auto& [text, expected] : cases) {
    try {
      PipelineRequest::deserialize(json::parse(text));
      ADD_FAILURE() << text << " was accepted";
    } catch (const Error& e) {
      EXPECT_NE(std::string(e.what()).find(expected), std::string::npos) << text << ": " << e.what();
    }
  }
}

TEST(BudgetSplitTest, SharesByIntentWithFloorsForNamedSteps) {
  struct Case {
    TaskIntent intent;
    PlannedSteps steps;
    BudgetSplit split;
  };
  const std::vector<Case> cases = {
      {TaskIntent::explore, {.memory = true}, {.capsule = 9000, .memory = 1000}},
      {TaskIntent::modify,
       {.impact = true, .memory = true},
       {.capsule = 7000, .impact = 2000, .memory = 1000}},
      {TaskIntent::debug,
       {.impact = true, .memory = true},
       {.capsule = 7500, .impact = 1500, .memory = 1000}},
      {TaskIntent::refactor, {.impact = true}, {.capsule = 7000, .impact = 3000}},
      // Named by the agent: impact gets at least 15 % even when exploring, flow 10 %.
      {TaskIntent::explore, {true, true, true, false}, {.capsule = 7500, .impact = 1500, .flow = 1000}},
      {TaskIntent::refactor, {true, true, false, false}, {.capsule = 7000, .impact = 3000}},
  };
  for (const Case& c : cases) EXPECT_EQ(split_budget(10000, c.intent, c.steps), c.split);
  const BudgetSplit odd = split_budget(199, TaskIntent::refactor, {true, true, true, true});
  EXPECT_EQ(odd.capsule + odd.impact + odd.flow + odd.memory, 199u);
}

TEST(PipelineResultTest, WritesTheSummaryMembers) {
  PipelineResult result{.output = "# x\n",
                        .intent = "modify",
                        .tokens_used = 3,
                        .tokens_saved_vs_full = 40,
                        .steps_executed = 2,
                        .steps_total = 3};
  result.pivots.push_back({"a.py::f", 0.1f, "a.py", "primary"});
  result.impact_summary["b.py::g"] = {"b.py", "primary"};
  const Json value = pipeline_result_to_value(result);
  EXPECT_EQ(
      json::compact(value),
      R"({"impact_oneliner":"","impact_summary":{"b.py::g":{"file_path":"b.py","repo":"primary"}},)"
      R"("intent":"modify","output":"# x\n","pivots":[{"file_path":"a.py","fqn":"a.py::f","repo":"primary",)"
      R"("score":0.1}],"steps_executed":2,"steps_total":3,"tokens_saved_vs_full":40,"tokens_used":3})");
}

TEST(LogQueryTest, AsksALogByItsPathsAndIdentifiers) {
  const std::vector<std::pair<std::string, std::optional<std::string>>> cases = {
      {"Traceback (most recent call last):\n  File \"app/views.py\", line 12, in get_user\n"
       "KeyError: 'user_id'",
       "app/views.py get_user KeyError user_id"},
      {"panic: runtime error\n\tat (src/net/http/server.go:2109) ServeHTTP",
       "src/net/http/server.go ServeHTTP"},
      {"TypeError at src/app.ts:10:5 in renderList", "src/app.ts TypeError renderList"},
      {"Explain how the cache is refreshed", std::nullopt},
  };
  for (const auto& [task, query] : cases) EXPECT_EQ(log_query(task), query) << task;
}

}  // namespace
}  // namespace zarn::mcp::pipeline
