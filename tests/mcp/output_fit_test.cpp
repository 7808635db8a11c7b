#include <fmt/core.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "mcp/pipeline/output.hpp"

namespace zarn::mcp::pipeline {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// An answer of one pivot and `count` supporting items of about 60 tokens each, ranked as the capsule hands
// them over: the first is the most related.
Findings findings_with(size_t count) {
  Findings findings{.intent = "explore"};
  PivotView pivot{.pivot = {.file_path = "src/app.py", .start_line = 1, .end_line = 3}};
  pivot.shown = "def handle(request):\n    return respond(request)\n";
  pivot.source = true;
  findings.pivots.push_back(std::move(pivot));
  for (size_t i = 0; i < count; ++i) {
    findings.supporting.push_back(
        {.file_path = fmt::format("src/part{:03}.py", i),
         .skeleton = fmt::format("def part{:03}(x):\n    {}\n", i, std::string(180, 'y')),
         .relationship = "CALLS (depth 1)",
         .fqn = fmt::format("src/part{:03}.py::part{:03}", i, i)});
  }
  return findings;
}

TEST(FitAnswer, SupportingItemsGoOneByOneFromTheEndAndTheNoticeSaysHowToGetThem) {
  const Findings findings = findings_with(100);
  const uint64_t whole = estimate_tokens(render_answer(findings, {}));
  for (const uint64_t budget : {whole / 2, whole / 5, whole - 40}) {
    const std::string text = fit_answer(findings, budget, std::nullopt, {});
    EXPECT_LE(estimate_tokens(text), budget) << budget;
    // Never a truncated answer that leaves a tenth of its budget unused.
    EXPECT_GE(estimate_tokens(text) * 10, budget * 9) << budget;
    EXPECT_THAT(text, HasSubstr("## ⚠ TRUNCATED"));
    EXPECT_THAT(text, HasSubstr("src/part000.py::part000"));  // the most related stays
    EXPECT_THAT(text, Not(HasSubstr("src/part099.py::part099")));
    EXPECT_THAT(text, HasSubstr(" of 100 supporting symbols, the least related (get_skeleton(\"FILE\") shows "
                                "them: src/part"));
    EXPECT_THAT(text, HasSubstr("Ask again with a larger max_tokens"));
    EXPECT_THAT(text, Not(HasSubstr("cut at a line")));
  }
  EXPECT_EQ(fit_answer(findings, whole, std::nullopt, {}), render_answer(findings, {}));
}

TEST(FitAnswer, WithoutSupportingItemsTheLaterStagesStillApply) {
  Findings findings = findings_with(0);
  findings.pivots[0].shown = std::string(4000, 'z') + "\n";
  const std::string text = fit_answer(findings, 300, std::nullopt, {});
  EXPECT_LE(estimate_tokens(text), 300u);
  EXPECT_THAT(text, HasSubstr("## ⚠ TRUNCATED"));
  EXPECT_THAT(text, Not(HasSubstr("supporting symbols")));
}

}  // namespace
}  // namespace zarn::mcp::pipeline
