#include <gtest/gtest.h>

#include "base/error.hpp"
#include "llm/preprocess/agentic_loop.hpp"
#include "preprocess_fixture.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

using testing::kFail;
using testing::PreprocessIndex;
using testing::symbol;
using zarn::testing::LogCapture;

constexpr std::string_view kNothingTask = "explain the wobble of zzqx";

class Loop : public PreprocessIndex {
protected:
  void SetUp() override {
    add({symbol("p", "parse_config", "src/config/loader.rs", 10), symbol("r", "read_file", "src/io.rs", 4)});
  }
  bool has(const LogCapture& logs, log::Level level, std::string_view message) {
    const auto messages = logs.messages(level);
    return std::find(messages.begin(), messages.end(), message) != messages.end();
  }
};

TEST_F(Loop, ASeedOfThreeAnswersWithoutTheModel) {
  add({symbol("a", "render_page", "web/a.rs", 1), symbol("b", "render_page", "web/b.rs", 2),
       symbol("c", "render_page", "web/c.rs", 3)});
  LogCapture logs;
  const std::string answer = agentic_loop_v2("where is render_page defined", "modify", context());
  EXPECT_TRUE(answer.starts_with("ctx: web/")) << answer;
  EXPECT_TRUE(answer.ends_with("\nhint: check existing usages to preserve behavior"));
  EXPECT_NE(answer.find("render_page L"), std::string::npos);
  EXPECT_TRUE(model->prompts.empty());
  EXPECT_FALSE(logs.messages(log::Level::info).empty());
  EXPECT_TRUE(
      logs.messages(log::Level::info).at(1).starts_with("v2: fast-exit from seed (state.found.len()="));
}

TEST_F(Loop, TurnsShowStateAndToolResultsUntilAConfirmedDone) {
  script({"C:s loader", "C:s loader",
          "D: src/config/loader.rs::parse_config L10\nhint: not part of the answer"});
  const std::string answer = agentic_loop_v2(kNothingTask, "debug", context());
  EXPECT_EQ(answer, "ctx: src/config/loader.rs::parse_config L10");
  ASSERT_EQ(model->prompts.size(), 3U);
  EXPECT_EQ(model->prompts[0], std::string("T3D:0\nS:\nT:") + std::string(kNothingTask) + "\nO:(empty)\nA:");
  // A listing line's path carries its number, so it names no known file.
  EXPECT_TRUE(model->prompts[1].starts_with("T3D:1\nS:F:|T:loader\n")) << model->prompts[1];
  EXPECT_NE(model->prompts[1].find("O:1.src/config/loader.rs::parse_config(L10-L14)function"),
            std::string::npos);
  EXPECT_TRUE(model->prompts[2].starts_with("T3D:2\nS:F:|T:loader,loader\n"));
  const GenerateOptions& options = model->options[0];
  EXPECT_EQ(options.stop, std::vector<std::string>{"\n\n"});
  EXPECT_EQ(options.max_tokens, 80U);
  EXPECT_EQ(options.timeout, std::chrono::seconds(10));
  EXPECT_FLOAT_EQ(options.temperature, 0.1F);
  EXPECT_FLOAT_EQ(options.top_p, 0.9F);
}

TEST_F(Loop, RejectedAndUnparseableAnswersGetCorrections) {
  script({"D:", "no idea, sorry", "D:ghost/nowhere.rs", kFail});
  LogCapture logs;
  EXPECT_THROW(agentic_loop_v2(kNothingTask, "Debug", context(5)), Error);
  ASSERT_EQ(model->prompts.size(), 4U);
  EXPECT_TRUE(model->prompts[0].starts_with("T3E:0\n"));
  EXPECT_TRUE(model->prompts[1].ends_with(
      "O:(previous Done rejected: need a real file path or FQN, retry with D:<file>::<sym> L<line>)\nA:"));
  EXPECT_TRUE(model->prompts[2].ends_with("O:(invalid response \u2014 use D:<file>::<sym> L<line>)\nA:"));
  EXPECT_TRUE(has(logs, log::Level::info, "v2: Done rejected at turn 0: no valid refs"));
  EXPECT_TRUE(has(logs, log::Level::info, "v2: garbage output at turn 1, continuing"));
  EXPECT_TRUE(has(logs, log::Level::warn, "v2: LLM error at turn 3: model timed out"));
  EXPECT_TRUE(has(logs, log::Level::info, "v2: loop exhausted after 5 turns, state.found.len()=0"));
}

TEST_F(Loop, WithoutTurnsOrTimeTheSeedAnswers) {
  LogCapture logs;
  const std::string seeded = agentic_loop_v2("parse_config", "explore", context(0));
  EXPECT_EQ(seeded, "ctx: src/config/loader.rs::parse_config L10\nhint: start here to understand the code");
  EXPECT_TRUE(has(logs, log::Level::info, "v2: loop exhausted after 0 turns, state.found.len()=1"));

  EXPECT_EQ(agentic_loop_v2("parse_config", "explore", context(3, std::chrono::nanoseconds(0))), seeded);
  EXPECT_TRUE(has(logs, log::Level::info, "v2: deadline reached at turn 0"));
  EXPECT_TRUE(has(logs, log::Level::info, "v2: loop exhausted after 3 turns, state.found.len()=1"));
  EXPECT_TRUE(model->prompts.empty());

  EXPECT_THROW(agentic_loop_v2(kNothingTask, "explore", context(0)), Error);
}

TEST_F(Loop, AModelErrorEndsTheTurnsWithWhatWasFound) {
  script({kFail});
  EXPECT_EQ(
      agentic_loop_v2("parse_config", "refactor", context()),
      "ctx: src/config/loader.rs::parse_config L10\nhint: review all call sites before changing signatures");
  EXPECT_EQ(model->prompts.size(), 1U);
}

TEST_F(Loop, TheWordFallbackSeedsFromNames) {
  // Pieces of 4 bytes or more that are not stop words, as written: "with" is one, "With" is not.
  EXPECT_EQ(preprocess_word_iter("the, fix.  Config with With,loaders"),
            (std::vector<std::string_view>{"Config", "With", "loaders"}));
  // A task that is only a fragment of a name still seeds the loop.
  script({kFail});
  EXPECT_EQ(agentic_loop_v2("onfi", "explore", context()),
            "ctx: src/config/loader.rs::parse_config L10\nhint: start here to understand the code");
}

}  // namespace
}  // namespace zarn::prose_compress::llm::preprocess
