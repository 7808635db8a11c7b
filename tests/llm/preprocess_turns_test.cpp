#include <gtest/gtest.h>

#include "llm/preprocess/turns.hpp"
#include "preprocess_fixture.hpp"

namespace zarn::prose_compress::llm::preprocess {
namespace {

using testing::PreprocessIndex;
using testing::symbol;
using zarn::testing::LogCapture;

std::string describe(const std::optional<TurnAction>& action) {
  if (!action) return "none";
  if (const auto* done = std::get_if<Done>(&*action)) return "D[" + done->text + "]";
  const auto& tool = std::get<ToolRequest>(*action);
  return std::to_string(static_cast<int>(tool.tool)) + "[" + tool.argument + "]";
}

TEST(ParseTurnAnswer, ReadsTheFirstActionLine) {
  struct Case {
    std::string_view answer;
    std::string action;
  };
  const std::vector<Case> cases = {
      {"C:c foo::Bar", "1[foo::Bar]"},
      {"thinking...\n C: l  \"src/main.rs\" ", "3[src/main.rs]"},
      {"C:callers foo", "1[allers foo]"},
      {"C:c\nC:c \"\"\nC:x src/a.rs", "4[src/a.rs]"},
      {"C:s parse config\nD:src/a.rs", "0[parse config]"},
      {"C:i x::y", "5[x::y]"},
      {"C:e run", "2[run]"},
      {"C:z foo\nD:src/a.rs", "none"},
      {"C:S foo", "none"},
      {"  D: src/a.rs::run L12  ", "D[src/a.rs::run L12]"},
      {"D:", "D[]"},
      {"d: lower case is no tag\nctx: a.rs", "none"},
      {"", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(describe(parse_turn_answer(c.answer)), c.action) << c.answer;
}

class Answers : public PreprocessIndex {
protected:
  void SetUp() override {
    add({symbol("a", "run", "src/a.rs", 12), symbol("b", "build", "b.rs", 1),
         symbol("c", "check", "a.rs", 1)});
  }
  PreprocessContext ctx = context();
};

TEST_F(Answers, ConvertDoneKeepsLinesWhoseRefsTheIndexConfirms) {
  struct Case {
    std::string_view text;
    std::optional<std::string> ctx;
  };
  const std::vector<Case> cases = {
      {"src/a.rs::run L12", "ctx: src/a.rs::run L12"},
      {"", std::nullopt},
      {"ctx: src/a.rs L12\nhint: look at run", "ctx: src/a.rs L12\nhint: look at run"},
      {"ctx: ghost/never.rs L12\nhint: look at run", std::nullopt},
      {"see ghost/never.rs and src/a.rs::run", "ctx: see ghost/never.rs and src/a.rs::run"},
      // No line with a reference becomes the ctx line, so the confirmed references are gathered.
      {"just words", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(convert_done_to_ctx(c.text, ctx), c.ctx) << c.text;
}

TEST_F(Answers, UnstructuredAnswersAreSalvagedInSortedOrder) {
  LogCapture logs;
  AgenticState state;
  const auto answer = handle_unparseable("I think ghost/x.rs is it\nor b.rs\nor a.rs", 1, ctx, state);
  EXPECT_EQ(answer, "ctx: a.rs; b.rs; ghost/x.rs");
  EXPECT_EQ(state.found, (std::vector<std::string>{"b.rs", "a.rs"}));
  EXPECT_EQ(logs.messages(log::Level::info).back(), "v2: salvaged refs from garbage at turn 1");
}

TEST_F(Answers, GarbageIsIgnoredOnceThreeRefsAreFound) {
  LogCapture logs;
  AgenticState state{.found = {"x", "y", "z"}};
  // The confirmed file still joins the found list.
  EXPECT_FALSE(handle_unparseable("src/a.rs::run is it", 2, ctx, state));
  EXPECT_EQ(logs.messages(log::Level::info),
            (std::vector<std::string>{"v2: ignoring unparseable output at turn 2 (state.found.len()=4 >= 3)",
                                      "v2: garbage output at turn 2, continuing"}));
  AgenticState empty;
  EXPECT_FALSE(handle_unparseable("no references at all", 0, ctx, empty));
}

TEST_F(Answers, CollectAddsConfirmedTextsAsWritten) {
  std::vector<std::string> found;
  collect_valid_refs("1.src/a.rs::run(L12-L16)function\nb.rs, ghost.rs, b.rs", ctx, found);
  // "1.src/a.rs" is no known path; the qualified name "rs::run" is not an fqn.
  EXPECT_EQ(found, (std::vector<std::string>{"b.rs"}));
  collect_valid_refs("src/a.rs::run", ctx, found);
  EXPECT_EQ(found, (std::vector<std::string>{"b.rs", "src/a.rs"}));
}

}  // namespace
}  // namespace zarn::prose_compress::llm::preprocess
