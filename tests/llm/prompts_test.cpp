#include "llm/prompts.hpp"

#include <gtest/gtest.h>

namespace zarn::prose_compress::llm::prompts {
namespace {

TEST(StripCodeFences, RemovesTheFenceAndItsOpeningLine) {
  struct Case {
    std::string_view answer;
    std::string_view expected;
  };
  const Case cases[] = {
      {"```\n```", ""},
      {"```json\nx = 1\n```", "x = 1"},
      {"```markdown\n\n# Heading\n```", "# Heading"},
      {"~~~\nx\n~~~", "x"},
      {"  ```py\r\n  indented\r\n```  \n", "  indented"},  // only a line feed ends the opening line
      {"```no line feed```", "```no line feed```"},
      {"  plain answer \n", "  plain answer \n"},  // unfenced text is returned untrimmed
      {"```\nnot closed", "```\nnot closed"},
  };
  for (const Case& c : cases) EXPECT_EQ(strip_code_fences(c.answer), c.expected) << c.answer;
}

TEST(ReduceAnswer, EachFormAsItsCallerExpects) {
  EXPECT_EQ(reduce_answer(" Debug.\n", AnswerForm::FirstWordLower), "debug");
  // Trailing marks come off the whole answer before the first word is taken.
  EXPECT_EQ(reduce_answer("Modify, then test", AnswerForm::FirstWordLower), "modify,");
  EXPECT_EQ(reduce_answer("ÉTAT,.", AnswerForm::FirstWordLower), "état");
  EXPECT_EQ(reduce_answer("debug..,", AnswerForm::FirstWordLower), "debug..");
  EXPECT_EQ(reduce_answer(" parser config...", AnswerForm::TrimmedNoDots), "parser config");
  EXPECT_EQ(reduce_answer(" a. \n", AnswerForm::Trimmed), "a.");
}

TEST(PromptJobs, TemplatesTakeTheirArgumentsVerbatim) {
  EXPECT_EQ(fill(prompt_job(7)->template_text, {"why {}?", " ctx "}), "T7:\nQ: why {}?\nC:\n ctx \nA:");
  EXPECT_EQ(prompt_job(5)->max_tokens, 40U);
  EXPECT_EQ(prompt_job(2), nullptr);
  EXPECT_EQ(prompt_job(10), nullptr);

  const std::string constraints = fill(prompt_job(4)->template_text, {"Keep out of src/."});
  EXPECT_TRUE(constraints.starts_with("Extract constraints from task instructions."));
  EXPECT_TRUE(constraints.ends_with("\nCREATE HISTORY.txt\n\nInstruction: Keep out of src/.\nAnswer:"));
  EXPECT_EQ(fill(agentic_turn_prompt("other"), {"1", "s", "t", "o"}), "T3E:1\nS:s\nT:t\nO:o\nA:");
}

}  // namespace
}  // namespace zarn::prose_compress::llm::prompts
