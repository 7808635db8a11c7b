#include "mcp/pipeline/planning.hpp"

#include <gtest/gtest.h>

#include <memory>

#include "base/json.hpp"
#include "support/log_capture.hpp"

namespace zarn::mcp::pipeline {
namespace {

using Plan = std::vector<PipelineStep>;

PipelineRequest request(std::string task) {
  PipelineRequest r;
  r.task = std::move(task);
  return r;
}

ExplicitStep entry(std::string tool, std::string_view params = {}) {
  return {std::move(tool), params.empty() ? nullptr : std::make_shared<const Json>(json::parse(params))};
}

std::string long_task_about_tests() {
  std::string task = "look at the tests";
  for (int i = 0; i < 26; ++i) task += " w";
  return task;
}

TEST(Planning, PlansFollowTheIntent) {
  const PipelineRequest plain = request("how does it work");
  EXPECT_EQ(steps_for_intent("auto", TaskIntent::explore, plain),
            (Plan{step::Capsule{false}, step::MemorySearch{}}));
  EXPECT_EQ(steps_for_intent("auto", TaskIntent::modify, plain),
            (Plan{step::Capsule{false}, step::Impact{3}, step::MemorySearch{}}));
  EXPECT_EQ(steps_for_intent("auto", TaskIntent::debug, plain),
            (Plan{step::Capsule{true}, step::Impact{2}, step::MemorySearch{}}));
  // A preset that names an intent overrides the classified one, tests included.
  EXPECT_EQ(steps_for_intent("refactor", TaskIntent::debug, plain),
            (Plan{step::Capsule{false}, step::Impact{5}, step::MemorySearch{}}));
  EXPECT_EQ(steps_for_intent("Refactor", TaskIntent::debug, plain),
            (Plan{step::Capsule{true}, step::Impact{2}, step::MemorySearch{}}));

  PipelineRequest observed = plain;
  observed.observation = "";  // an empty observation is still saved
  EXPECT_EQ(steps_for_intent("auto", TaskIntent::explore, observed),
            (Plan{step::Capsule{false}, step::MemorySearch{}, step::SaveObservation{""}}));
}

TEST(Planning, TestsJoinWhenAskedEagerDebuggingOrMentionedInAShortTask) {
  auto tests_of = [](const PipelineRequest& r, TaskIntent intent) {
    return std::get<step::Capsule>(steps_for_intent("auto", intent, r).front()).include_tests;
  };
  PipelineRequest task = request(long_task_about_tests());
  EXPECT_FALSE(tests_of(task, TaskIntent::modify));  // too long to take its words at face value
  EXPECT_TRUE(tests_of(request("update the tests"), TaskIntent::modify));
  EXPECT_TRUE(tests_of(task, TaskIntent::debug));
  task.eager = true;
  EXPECT_TRUE(tests_of(task, TaskIntent::modify));
  task.include_tests = false;  // the request's own word holds over everything
  EXPECT_FALSE(tests_of(task, TaskIntent::debug));
}

TEST(Planning, ExplicitStepsFallBackToDefaults) {
  const std::vector<ExplicitStep> steps = {
      entry("capsule"),
      entry("capsule", R"({"include_tests": true})"),
      entry("capsule", R"({"include_tests": "yes"})"),
      entry("impact", R"({"depth": 7})"),
      entry("impact", R"({"depth": "4"})"),
      entry("impact", R"({"depth": -1})"),
      entry("impact", R"({"depth": 2.5})"),
      entry("impact", R"([7])"),
      entry("impact", R"({"depth": 1000000})"),
      entry("flow", R"({"anything": 1})"),
      entry("memory_search"),
      entry("save_observation", R"({"content": "note"})"),
      entry("save_observation", R"({"content": ""})"),
      entry("save_observation"),
      entry("flow"),
  };
  EXPECT_EQ(steps_from_explicit(steps, std::nullopt),
            (Plan{step::Capsule{false}, step::Capsule{true}, step::Capsule{false}, step::Impact{7},
                  step::Impact{3}, step::Impact{3}, step::Impact{3}, step::Impact{3}, step::Impact{1000000},
                  step::Flow{}, step::MemorySearch{}, step::SaveObservation{"note"}, step::Flow{}}));
  EXPECT_EQ(steps_from_explicit({entry("capsule")}, true), (Plan{step::Capsule{true}}));
  EXPECT_EQ(steps_from_explicit({}, true), Plan{});
}

TEST(Planning, UnknownToolsAreWarnedAboutOnceEachAndSkipped) {
  testing::LogCapture logs;
  EXPECT_EQ(steps_from_explicit({entry("Capsule"), entry("grep"), entry("flow")}, std::nullopt),
            (Plan{step::Flow{}}));
  EXPECT_EQ(logs.messages(log::Level::warn),
            (std::vector<std::string>{"Unknown pipeline step: Capsule", "Unknown pipeline step: grep"}));
}

TEST(Planning, StepsNameThemselves) {
  EXPECT_EQ(debug_text(step::Capsule{true}), "Capsule { include_tests: true }");
  EXPECT_EQ(debug_text(step::Impact{3}), "Impact { depth: 3 }");
  EXPECT_EQ(debug_text(step::Flow{}), "Flow");
  EXPECT_EQ(debug_text(step::MemorySearch{}), "MemorySearch");
  EXPECT_EQ(debug_text(step::SaveObservation{"say \"hi\""}), R"(SaveObservation { content: "say \"hi\"" })");
}

}  // namespace
}  // namespace zarn::mcp::pipeline
