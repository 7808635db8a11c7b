#include <gtest/gtest.h>

#include "llm/preprocess/gate.hpp"
#include "preprocess_fixture.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

using testing::kFail;
using testing::PreprocessIndex;
using testing::symbol;
using zarn::testing::LogCapture;

TEST(FastGate, TurnsAwaySmallTalkAndTasksWithoutCode) {
  struct Case {
    std::string_view task;
    bool passes;
    bool strong;
  };
  const std::vector<Case> cases = {
      {"short one", false, false},
      {"   x_y     ", false, false},
      {"hello there, can you fix the parser", false, true},
      {"Thanks, now fix src/main.rs please", false, true},
      {"optimize the db", false, false},
      {"optimize the db now", true, false},
      {"welcome back everyone", true, false},
      {"Rename MyWidget now", true, false},
      {"Rename Widget now", false, false},
      {"the parse_config function returns None", true, true},
      {"(__init__) is called too often here!", true, true},
      {"please fix the thing right now!", true, true},  // a code word and 31 bytes
      {"please fix the thing right now", true, false},  // 30 bytes
      {std::string_view("a long note about the weather and the garden and the trees and my dog, aaaaaaaaaa"),
       true, false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(fast_gate(c.task, 10), c.passes) << c.task;
    EXPECT_EQ(has_strong_code_signal(c.task), c.strong) << c.task;
  }
}

KeywordIntent keyword_debug = [](std::string_view) -> std::string_view { return "debug"; };

class Entry : public PreprocessIndex {
protected:
  void SetUp() override { add({symbol("p", "parse_config", "src/config/loader.rs", 10)}); }
  std::optional<PreprocessResult> run(std::string_view task) {
    PreprocessContext ctx = context();
    ctx.keyword_intent = keyword_debug;
    return preprocess_task(ctx, task);
  }
};

TEST_F(Entry, ClassifierAnswersDecideWhetherTheTaskGoesOn) {
  struct Case {
    std::string answer;
    bool goes_on;
    std::string_view log;
  };
  const std::vector<Case> cases = {
      {"Code.", true, "classifier returned 'code'"},
      {" no code", true, "classifier returned 'code'"},
      {"trivial", false, "classifier returned 'trivial'"},
      {"GENERAL", false, "classifier returned 'general'"},
      {"unsure", true, "classifier returned None (timeout/error), proceeding"},
      {std::string(kFail), true, "classifier returned None (timeout/error), proceeding"},
  };
  for (const Case& c : cases) {
    script({c.answer, "explore", kFail});
    LogCapture logs;
    const auto result = run("parse_config now");
    EXPECT_EQ(result.has_value(), c.goes_on) << c.answer;
    const auto info = logs.messages(log::Level::info);
    EXPECT_NE(std::find(info.begin(), info.end(), c.log), info.end()) << c.answer;
    EXPECT_EQ(model->prompts.at(0), "CLASSIFY: parse_config now\nA:");
    EXPECT_EQ(model->options.at(0).timeout, std::chrono::seconds(2));
    EXPECT_EQ(model->options.at(0).stop, std::vector<std::string>{"\n"});
    EXPECT_EQ(model->prompts.size(), c.goes_on ? 3U : 1U) << c.answer;
  }
}

TEST_F(Entry, IntentWordsMapOrFallBackToKeywords) {
  struct Case {
    std::string answer;
    std::string_view intent;
  };
  const std::vector<Case> cases = {
      {"debug.", "debug"},    {"Read", "explore"},   {" Refactor!! now", "refactor"}, {"general", "explore"},
      {"debugging", "debug"}, {"'modify'", "debug"}, {std::string(kFail), "debug"},   {"", "debug"},
  };
  for (const Case& c : cases) {
    // A strong code signal skips the classifier; the seed of one symbol leads to one turn that fails.
    script({c.answer, kFail});
    LogCapture logs;
    const auto result = run("where does the parse_config function read its defaults");
    ASSERT_TRUE(result) << c.answer;
    EXPECT_EQ(model->prompts.at(0), "T4: where does the parse_config function read its defaults\nA:");
    EXPECT_EQ(model->options.at(0).timeout, std::chrono::seconds(10));
    const auto info = logs.messages(log::Level::info);
    EXPECT_NE(std::find(info.begin(), info.end(), fmt::format("intent = '{}'", c.intent)), info.end())
        << c.answer;
  }
}

TEST_F(Entry, ALoopAnswerPassesTheFilterIntoCtxAndHint) {
  script({"modify", kFail});
  const auto result = run("please change how parse_config reads defaults");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ctx, "ctx: src/config/loader.rs::parse_config L10");
  EXPECT_EQ(result->hint, "hint: check existing usages to preserve behavior");
}

TEST_F(Entry, AModelThatOnlySaysDebugStillGetsRealSymbols) {
  script({"debug", "debug", "debug", "debug"});
  const auto result = run("fix the parse_config function in the loader");
  ASSERT_TRUE(result);
  EXPECT_EQ(result->ctx, "ctx: src/config/loader.rs::parse_config L10");
  EXPECT_EQ(result->hint, "hint: trace callers and inspect error paths");
  EXPECT_EQ(model->prompts.size(), 4U);  // the intent, then three turns corrected for their garbage
}

TEST_F(Entry, NoAnswerWhenGatedOrNothingIsFound) {
  script({});
  LogCapture logs;
  EXPECT_FALSE(run("hi there, how is it going"));
  EXPECT_EQ(logs.messages(log::Level::info), std::vector<std::string>{"fast_gate rejected task as non-code"});
  EXPECT_TRUE(model->prompts.empty());

  script({"explore", "no idea"});
  EXPECT_FALSE(run("explain the wobble of zzqx_frobnicator today"));
  const auto warn = logs.messages(log::Level::warn);
  ASSERT_FALSE(warn.empty());
  EXPECT_EQ(warn.back(), "agentic loop failed: no DB-valid refs (seed empty and LLM turns unproductive)");
}

TEST_F(Entry, TheWorkerRunnerBuildsTheContextFromItsRequest) {
  script({"debug", kFail});
  const auto runner = preprocess_runner(nullptr, keyword_debug);
  const auto answer = runner(worker::PreprocessRequest{.task = "why does parse_config crash on empty files",
                                                       .preprocess_timeout = std::chrono::seconds(45),
                                                       .min_task_bytes = 10,
                                                       .max_agentic_turns = 3,
                                                       .backend = model,
                                                       .graph_db = index});
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->ctx, "ctx: src/config/loader.rs::parse_config L10");
  EXPECT_EQ(answer->hint, "hint: trace callers and inspect error paths");
  EXPECT_EQ(model->options.at(1).timeout, std::chrono::seconds(15));
}

}  // namespace
}  // namespace zarn::prose_compress::llm::preprocess
